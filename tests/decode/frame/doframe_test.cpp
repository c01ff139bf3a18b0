// The frame decode: parts and their flags, the audio walk, the change maps, the picture flip and
// the per-frame timings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "decode/audio/audio_fixture.h"
#include "decode/frame/doframe_fixture.h"
#include "decode/movie_fixture.h"
#include "platform/nuvmem.h"
#include "sdk/decode/video/decodeflags.h"
#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/frame/zelkdoframe.h"
#include "sdk/decode/stats/zelkstats.h"

namespace zelk {
namespace {

using test::OpenPicture;
using test::PictureMovieRecipe;

TEST(DoFramePartFlags, VersionISplitsLumaFromTheRestOlderVersionsDoNot) {
  constexpr uint32_t kOpen = 0x100000 | 0x400;
  struct Case {
    uint32_t openFlags, parts, flags;
  } cases[] = {
      {kOpen, kPartWhole, kOpen},
      {kOpen, kPartLuma, (kOpen | kDecodeSkipChroma) & ~kDecodeAlphaPlane},
      {kOpen, kPartRest, kOpen | kDecodeSkipLuma},
      {kOpen | kDecodeOldLayout, kPartRest, kOpen | kDecodeOldLayout},
      {kOpen | kDecodeOldLayout, kPartWhole, kOpen | kDecodeOldLayout},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PartDecodeFlags(c.openFlags, c.parts), c.flags) << c.openFlags << " " << c.parts;
}

// One thread or two, the pictures are the same, and every frame really is decoded.
TEST(DoFrameAsync, TwoThreadsGiveTheSamePicturesAsOne) {
  test::StartDecodeThreads();
  struct Case {
    char version;
    bool alpha;
    uint32_t tracks;
  } cases[] = {{'i', false, 0}, {'i', true, 2}, {'h', true, 1}, {'g', false, 0}};
  for (const Case& c : cases) {
    PictureMovieRecipe r;
    r.version = c.version;
    r.alpha = c.alpha;
    r.tracks = c.tracks;
    r.width = 50;
    r.height = 34;
    r.rawEvery = 5;
    OpenPicture one(r, ZELK_OPEN_ALPHA), two(r, ZELK_OPEN_ALPHA);
    ASSERT_TRUE(one.handle() && two.handle()) << ZelkGetError();
    const std::vector<uint64_t> a = test::PlayDigests(one.handle(), 0, 0);
    const std::vector<uint64_t> b = test::PlayDigests(two.handle(), 0, 1);
    EXPECT_EQ(a, b) << c.version;
    for (size_t k = 1; k < a.size(); ++k) EXPECT_NE(a[k], a[k - 1]) << c.version << " frame " << k;
    // Block (2, 0) of the last frame is a fill of that frame's colour.
    const FrameBuffers& fb = *one.movie()->frameBuffers;
    EXPECT_EQ(fb.sets[fb.current].planes[kPlaneLuma].pixels[16],
              test::BlockColour(0, r.frames - 1, 2, 0));
  }
}

// Streamed from a file, the packets are read by the IO thread or by the decode threads' wait;
// the pictures are those of the same movie in memory.
TEST(DoFrameAsync, AStreamedMovieGivesThePicturesOfTheMovieInMemory) {
  test::StartDecodeThreads();
  PictureMovieRecipe r;
  r.width = 320;
  r.height = 240;
  r.frames = 12;
  r.rawEvery = 1;  // about 170 KB a frame
  const std::vector<uint8_t> bytes = test::MakePictureMovie(r);
  const test::TempFile file(bytes);
  ZelkSetIoBufferSize(256 * 1024);  // a ring much smaller than the movie: it streams
  HZELK streamed = ZelkOpenMovie(file.path(), ZELK_OPEN_IO_BUFFER_SIZE);
  ASSERT_TRUE(streamed) << ZelkGetError();
  EXPECT_FALSE(MovieOf(streamed)->fileImage);
  OpenPicture inMemory(r);
  EXPECT_EQ(test::PlayDigests(streamed, 0, 1), test::PlayDigests(inMemory.handle(), 0, 0));
  ZelkCloseMovie(streamed);
}

TEST(DoFrameAsync, DecodingTheSameFrameTwiceDoesNothingTheSecondTime) {
  test::StartDecodeThreads();
  OpenPicture movie(PictureMovieRecipe{});
  ASSERT_TRUE(movie.handle());
  ASSERT_EQ(ZelkDecodeFrameAsync(movie.handle(), 0, 0), 1);
  ZelkDecodeFrameWait(movie.handle());
  const uint64_t first = test::PictureDigest(movie.movie());
  EXPECT_EQ(ZelkDecodeFrameAsync(movie.handle(), 0, 1), 0);
  EXPECT_EQ(ZelkDecodeFrameWait(movie.handle()), 1);
  EXPECT_EQ(movie.movie()->framesDecoded, 1u);
  EXPECT_EQ(test::PictureDigest(movie.movie()), first);
}

TEST(DoFrameAsync, StartingWhilePartsAreInFlightIsRefused) {
  test::StartDecodeThreads();
  OpenPicture movie(PictureMovieRecipe{});
  ASSERT_TRUE(movie.handle());
  ASSERT_EQ(ZelkDecodeFrameAsync(movie.handle(), 0, 1), 1);
  EXPECT_EQ(ZelkDecodeFrameAsync(movie.handle(), 0, 1), 0);
  EXPECT_STREQ(ZelkGetError(),
               "There is already an async decompression in progress on this HZELK.");
  ZelkDecodeFrameWait(movie.handle());
  EXPECT_EQ(movie.movie()->asyncSlot0, 0u);
  EXPECT_EQ(movie.movie()->asyncSlot1, 0u);
  EXPECT_EQ(movie.movie()->lastDecodedFrame, 1u);
}

// An old-layout frame has no luma length: part 1 cannot find anything and leaves the picture
// alone; part 2 decodes the whole of it.
TEST(DoFrameCore, OldLayoutDoesAllItsWorkInPartTwo) {
  PictureMovieRecipe r;
  r.version = 'h';
  OpenPicture split(r), whole(r);
  ZelkMovie* m = split.movie();
  ASSERT_TRUE(ZelkDecodeBegin(m, 0));
  m->frameBuffers->current ^= 1;  // look at the set being decoded
  const uint64_t before = test::PictureDigest(m);
  EXPECT_EQ(ZelkDecodeCore(m, kPartLuma), 1u);
  EXPECT_EQ(m->changedPercent, 0u);
  EXPECT_EQ(test::PictureDigest(m), before);
  m->frameBuffers->current ^= 1;
  EXPECT_EQ(ZelkDecodeCore(m, kPartRest), 1u);
  EXPECT_EQ(m->changedPercent, 100u);
  ZelkDecodeEnd(m, 0);

  ASSERT_TRUE(ZelkDecodeBegin(whole.movie(), 0));
  ZelkDecodeCore(whole.movie(), kPartWhole);
  ZelkDecodeEnd(whole.movie(), 0);
  EXPECT_EQ(test::PictureDigest(m), test::PictureDigest(whole.movie()));
}

// Real track rings and decoders in the movie's first two playing-track records, as the sound
// part of the open would leave them; the movie plays file tracks 2 and 0, in that order.
class DoFrameAudioWalk : public ::testing::Test {
 protected:
  void PlayTracks(ZelkMovie* m) {
    for (uint32_t slot = 0; slot < 2; ++slot) {
      m->tracks[slot].ring = rings[slot].ring;
    }
    m->playingTracks[0] = 2;
    m->playingTracks[1] = 0;
    m->playingTrackCount = 2;
  }
  // The PCM in playing slot `slot`'s ring; the tracks stop playing before the movie closes.
  static std::vector<int16_t> Pcm(ZelkMovie* m, uint32_t slot) {
    const AudioTrack& t = m->tracks[slot];
    const auto* samples = reinterpret_cast<const int16_t*>(t.ring.readPos);
    return std::vector<int16_t>(samples, samples + (t.ring.writePos - t.ring.readPos) / 2);
  }
  // A track part that decodes to 512 samples of `value`.
  std::vector<uint8_t> ConstantPart(int16_t value) const {
    return audiotest::MakePacket(1024, [&](AudioBitWriter& w) {
      audiotest::PutDcBlock(w, *decoders[0].decoder, {float(value)});
    });
  }
  void OpenWithTracks(const PictureMovieRecipe& r) {
    const uint32_t ids[] = {0, 2};
    ZelkSetSoundTracks(2, ids);
    movie = std::make_unique<OpenPicture>(r, ZELK_OPEN_TRACKS);
    ASSERT_TRUE(movie->handle());
    PlayTracks(movie->movie());
  }
  void TearDown() override {
    if (movie) movie->movie()->playingTrackCount = 0;
  }

  // Each track has a decoder of its own: a decoder carries the tail of its last block.
  audiotest::TestDecoder decoders[2] = {audiotest::MakeDecoder(22050, 1, 0),
                                        audiotest::MakeDecoder(22050, 1, 0)};
  audiotest::TestRing rings[2] = {{decoders[0].decoder, 8192}, {decoders[1].decoder, 8192}};
  std::unique_ptr<OpenPicture> movie;
};

TEST_F(DoFrameAudioWalk, PlayingTracksDecodeIntoTheirRingsOnlyWithPartTwo) {
  PictureMovieRecipe r;
  r.tracks = 3;
  r.trackParts = {ConstantPart(1000), ConstantPart(-7), ConstantPart(-500)};
  OpenWithTracks(r);
  ZelkMovie* m = movie->movie();
  ASSERT_TRUE(ZelkDecodeBegin(m, 0));
  ZelkDecodeCore(m, kPartLuma);
  EXPECT_TRUE(Pcm(m, 0).empty());
  EXPECT_TRUE(Pcm(m, 1).empty());
  EXPECT_EQ(m->changedPercent, 100u);
  ZelkDecodeCore(m, kPartRest);
  EXPECT_EQ(Pcm(m, 0), std::vector<int16_t>(512, -500));  // file track 2 plays first
  EXPECT_EQ(Pcm(m, 1), std::vector<int16_t>(512, 1000));
}

// A length that runs past the packet stops the walk; the video, whose start is then unknown, is
// not decoded, and nothing outside the packet is read (the address checker watches).
TEST_F(DoFrameAudioWalk, LengthsPastThePacketStopTheWalkAndTheVideo) {
  PictureMovieRecipe r;
  r.tracks = 3;
  r.frames = 1;
  const std::vector<uint8_t> part0 = ConstantPart(1000);
  r.trackParts = {part0, ConstantPart(-7), ConstantPart(-500)};
  const std::vector<uint8_t> bytes = test::MakePictureMovie(r);
  for (const uint32_t length : {0xFFFFFFF0u, 0xFFFFFFFFu, 100000u}) {
    std::vector<uint8_t> damaged = bytes;
    const uint32_t packetAt = LoadLe32(damaged.data() + kHeaderSize + 12 * 3) & ~1u;
    const uint32_t second = packetAt + 4 + uint32_t(part0.size());
    for (int i = 0; i < 4; ++i) damaged[second + i] = uint8_t(length >> (8 * i));
    const uint32_t ids[] = {0, 2};
    ZelkSetSoundTracks(2, ids);
    HZELK h = ZelkOpenMovie(damaged.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_TRACKS);
    ASSERT_TRUE(h);
    ZelkMovie* m = MovieOf(h);
    PlayTracks(m);
    ASSERT_TRUE(ZelkDecodeBegin(m, 0));
    EXPECT_EQ(ZelkDecodeCore(m, kPartWhole), 1u);
    EXPECT_EQ(m->changedPercent, 0u) << length;
    EXPECT_EQ(Pcm(m, 1).size(), 512u);  // track 0 came before the damage
    EXPECT_TRUE(Pcm(m, 0).empty());
    m->playingTrackCount = 0;
    ZelkCloseMovie(h);
    for (audiotest::TestRing& ring : rings) ring.EmptyAt(0);
  }
}

TEST(DoFrameCore, RefusesWhenClosingOrAfterAReadError) {
  OpenPicture movie(PictureMovieRecipe{});
  ZelkMovie* m = movie.movie();
  m->closing = 1;
  EXPECT_EQ(ZelkDecodeCore(m, kPartWhole), 0u);
  m->closing = 0;
  m->io.readError = 1;
  EXPECT_EQ(ZelkDecodeBegin(m, 0), nullptr);
  EXPECT_EQ(m->readError, 1u);
  EXPECT_EQ(ZelkDecodeCore(m, kPartWhole), 0u);
}

// The change maps as the conversion sets them up: one block in both pointers at first.
class DoFrameChangeMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartDecodeThreads();
    m = movie.movie();
    m->changeMapA = m->changeMapB =
        static_cast<uint8_t*>(NUV_ALLOC((m->changeMapSize + 47) & ~31u));
    std::memset(m->changeMapA, 0, m->changeMapSize + 16);
  }
  OpenPicture movie{PictureMovieRecipe{}};
  ZelkMovie* m = nullptr;
};

TEST_F(DoFrameChangeMaps, TheDecodeGetsAMapOfItsOwnAndTheMapsSwap) {
  uint8_t* shared = m->changeMapA;
  const uint32_t memoryBefore = m->memoryUsed;
  ASSERT_EQ(ZelkDecodeFrameAsync(movie.handle(), 0, 1), 1);
  uint8_t* written = m->changeMapB;
  EXPECT_NE(written, shared);
  EXPECT_EQ(m->memoryUsed, memoryBefore + m->changeMapSize + 16);
  ZelkDecodeFrameWait(movie.handle());
  EXPECT_EQ(m->changeMapA, written);
  EXPECT_EQ(m->changeMapB, shared);
  EXPECT_EQ(m->changeMapLast, written);
  EXPECT_EQ(m->dirtyRectCount, -1);
  // Frame 1 is a key frame: every area of the 64 x 48 picture is marked, and the entry after the
  // map's end stays zero.
  for (uint32_t by = 0; by < 3; ++by)
    for (uint32_t bx = 0; bx < 4; ++bx) EXPECT_EQ(written[by * m->blockStride + bx], 1);
  EXPECT_EQ(written[m->changeMapSize], 0);
}

TEST_F(DoFrameChangeMaps, ASkippedFrameKeepsTheMarksForTheNextFrame) {
  uint8_t* map = m->changeMapB;
  std::memset(map, 1, m->changeMapSize);
  m->frameSkipped = 1;
  ASSERT_TRUE(ZelkDecodeBegin(m, 0));
  EXPECT_EQ(map[m->changeMapSize - 1], 1);
  EXPECT_EQ(m->changeMapDecode, map);
  ZelkDecodeEnd(m, 0);
  ZelkAdvanceFrame(movie.handle());
  m->frameSkipped = 0;
  ASSERT_TRUE(ZelkDecodeBegin(m, 0));
  EXPECT_EQ(map[m->changeMapSize - 1], 0);
  ZelkDecodeEnd(m, 0);
}

// Timings with a clock the test drives.
uint32_t g_now = 0;
class DoFrameTimings : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    SetHandleClock([] { return g_now; });
  }
  void TearDown() override { SetHandleClock(nullptr); }

  // Finishes the current frame at `now`, after `videoMs` of decoding, and advances.
  void FinishFrameAt(ZelkMovie* m, uint32_t now) {
    g_now = now;
    ASSERT_TRUE(ZelkDecodeBegin(m, now));
    ZelkDecodeCore(m, kPartWhole);
    ZelkDecodeEnd(m, now);
    ZelkAdvanceFrame(HandleOf(m));
  }
};

TEST_F(DoFrameTimings, TheFirstFrameSeedsTheTimeRingOneFrameEarlier) {
  PictureMovieRecipe r;  // 25 fps: 40 ms a frame, rings of 25 entries
  OpenPicture movie(r);
  ZelkMovie* m = movie.movie();
  ASSERT_EQ(m->statRingSize, 25u);
  FinishFrameAt(m, 5000);
  EXPECT_EQ(m->statRingPos, 24);
  EXPECT_EQ(m->statRings[kTimeRing][24], 5000u);
  EXPECT_EQ(m->statRings[kTimeRing][0], 4960u);
  EXPECT_EQ(m->firstFrameTime, 5000u);
  EXPECT_EQ(m->clockBaseTime, 5000u);
  EXPECT_EQ(m->clockBaseFrame, 0u);
  EXPECT_EQ(m->framesDecoded, 1u);
  EXPECT_EQ(m->lastDecodedFrame, 1u);
  EXPECT_EQ(m->blitStart, kBlitAfterDecode);
  FinishFrameAt(m, 5040);
  EXPECT_EQ(m->statRingPos, 23);
  EXPECT_EQ(m->statRings[kTimeRing][23], 5040u);
  EXPECT_EQ(m->statRings[kTimeRing][0], 4960u);
}

TEST_F(DoFrameTimings, SlowIntervalsRankTheFrameThatWasOnDisplay) {
  PictureMovieRecipe r;
  r.frames = 6;
  OpenPicture movie(r);
  ZelkMovie* m = movie.movie();
  // Intervals after frames 1..5: 40, 100, 60, 80, 200.
  const uint32_t ends[] = {1000, 1040, 1140, 1200, 1280, 1480};
  for (const uint32_t t : ends) FinishFrameAt(m, t);
  EXPECT_EQ(m->slowestFrameMs, 200u);
  EXPECT_EQ(m->slowestFrame, 5u);
  EXPECT_EQ(m->secondSlowestMs, 100u);
  EXPECT_EQ(m->secondSlowestFrame, 2u);
}

TEST_F(DoFrameTimings, ConversionTimeEndsAtTheNextDecode) {
  OpenPicture movie(PictureMovieRecipe{});
  ZelkMovie* m = movie.movie();
  m->blitStart = 700;
  ASSERT_TRUE(ZelkDecodeBegin(m, 730));
  EXPECT_EQ(m->blitMs, 30u);
  EXPECT_EQ(m->blitStart, 0u);
  EXPECT_EQ(m->io.foregroundBusy, 1u);
  ZelkDecodeEnd(m, 740);
  EXPECT_EQ(m->io.foregroundBusy, 0u);
  EXPECT_EQ(m->statRings[kBlitRing][m->statRingPos], 30u);
}

// The statistics rings hold one entry per frame of a second; a frame rate so large that their
// sizes would wrap must not give rings shorter than the decode's positions in them.
TEST(DoFrameTimingRings, AFrameRateTooLargeForTheRingsIsRefusedAtTheOpen) {
  std::vector<uint8_t> bytes = test::MakePictureMovie(test::PictureMovieRecipe{});
  for (int i = 0; i < 4; ++i) bytes[28 + i] = uint8_t(0x80001900u >> (8 * i));
  EXPECT_EQ(ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY), nullptr);
  EXPECT_STREQ(ZelkGetError(), "Out of memory.");
}

}  // namespace
}  // namespace zelk
