// What the open derives from the header and the caller's flags.
#include <gtest/gtest.h>

#include "decode/memory_provider.h"
#include "decode/movie_fixture.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

// Returns null after recording the failure, so callers must test the handle before using it. They
// also keep `movie` alive until they have closed the handle.
HZELK OpenInMemory(const std::vector<uint8_t>& movie, uint32_t flags) {
  HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY | flags);
  EXPECT_NE(h, nullptr) << ZelkGetError();
  return h;
}

// The mode sits in the same bits of the movie's header flags and of the open flags, so this serves
// for both.
uint32_t ModeBits(uint32_t mode) {
  return mode << ZELK_OPEN_SCALE_SHIFT;
}

// The modes asked for by caller and file, the displayed size they lead to, and the mode left in
// the handle's flags.
struct ScaleCase {
  uint32_t callerMode, fileMode, width, height, modeInUse;
};

// The 64 × 48 movie at every scaling mode that the file or the caller gives.
TEST(OpenRules, ScalingModeSetsTheDisplayedSize) {
  // Modes 1 and 2 double the height, 3 the width, 4 and 5 both, while 6 and 7 keep the size. A
  // caller mode of 0 leaves the file's mode in force and 1 to 6 replace it; 7 turns scaling off,
  // so caller 7 over file 4 gives 64 × 48 and mode 0.
  const ScaleCase cases[] = {
      {0, 0, 64, 48, 0},  {0, 1, 64, 96, 1},  {0, 2, 64, 96, 2}, {0, 3, 128, 48, 3},
      {0, 4, 128, 96, 4}, {0, 5, 128, 96, 5}, {0, 6, 64, 48, 6}, {0, 7, 64, 48, 7},
      {7, 4, 64, 48, 0},  {3, 4, 128, 48, 3}, {1, 5, 64, 96, 1}, {6, 2, 64, 48, 6},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "caller " << c.callerMode << " file " << c.fileMode);
    MovieRecipe r;
    r.layout.flags = ModeBits(c.fileMode);
    const std::vector<uint8_t> movie = MakeMovie(r);
    HZELK h = OpenInMemory(movie, ModeBits(c.callerMode));
    if (!h) continue;
    EXPECT_EQ(h->width, c.width);
    EXPECT_EQ(h->height, c.height);
    EXPECT_EQ(h->openFlags & ZELK_OPEN_SCALE_MASK, ModeBits(c.modeInUse));
    ZelkMovie* m = MovieOf(h);
    EXPECT_EQ(m->fileWidth, 64u);
    EXPECT_EQ(m->fileHeight, 48u);
    // Change-map rows follow the stored width, the row count the displayed height.
    EXPECT_EQ(m->blockStride, 16u);
    // The row count rounds up to whole blocks of 16: a height of 48 gives 3 rows and 48 bytes, a
    // height of 96 gives 6 rows and 96 bytes.
    EXPECT_EQ(m->changeMapSize, 16u * ((c.height + 15) / 16));
    ZelkCloseMovie(h);
  }
}

TEST(OpenRules, AlphaIsDecodedOnlyWhenTheFileHasItAndTheCallerAsks) {
  struct Case {
    bool fileAlpha, callerAlpha, kept;
  };
  for (const Case c : {Case{false, false, false}, Case{false, true, false},
                       Case{true, false, false}, Case{true, true, true}}) {
    MovieRecipe r;
    r.layout.flags = c.fileAlpha ? ZELK_OPEN_ALPHA : 0;
    const std::vector<uint8_t> movie = MakeMovie(r);
    HZELK h = OpenInMemory(movie, c.callerAlpha ? ZELK_OPEN_ALPHA : 0);
    if (!h) continue;
    EXPECT_EQ((h->openFlags & ZELK_OPEN_ALPHA) != 0, c.kept);
    // The buffers have to agree with the flag: an alpha plane is to be allocated just when the bit
    // was kept.
    EXPECT_EQ(MovieOf(h)->frameBuffers->sets[0].planes[kPlaneAlpha].allocate != 0, c.kept);
    ZelkCloseMovie(h);
  }
}

TEST(OpenRules, VersionAndGreyFlags) {
  struct Case {
    char version;
    uint32_t fileFlags, added;
  };
  // Versions 'f' and 'g' need both bits, 'h' needs the first alone and 'i' neither.
  const uint32_t oldLayout = ZELK_OPEN_NO_LUMA_LENGTH | ZELK_OPEN_SWAPPED_CHROMA;
  for (const Case c :
       {Case{'f', 0, oldLayout}, Case{'g', 0, oldLayout}, Case{'h', 0, ZELK_OPEN_NO_LUMA_LENGTH},
        Case{'i', 0, 0}, Case{'i', ZELK_OPEN_GREY, ZELK_OPEN_GREY}}) {
    MovieRecipe r;
    r.layout.version = c.version;
    r.layout.flags = c.fileFlags;
    const std::vector<uint8_t> movie = MakeMovie(r);
    HZELK h = OpenInMemory(movie, 0);
    if (!h) continue;
    // The mask leaves out bits that have nothing to do with the version, such as the one for
    // opening from memory.
    EXPECT_EQ(h->openFlags & (oldLayout | ZELK_OPEN_GREY), c.added) << c.version;
    // The bits derived from the version go into openFlags; the stored header flags stay as the
    // file has them.
    EXPECT_EQ(MovieOf(h)->headerFlags, c.fileFlags);
    ZelkCloseMovie(h);
  }
}

TEST(OpenRules, FrameRateOverrideChangesTheRateInUseOnly) {
  const std::vector<uint8_t> movie = MakeMovie(MovieRecipe{});
  struct Case {
    uint32_t rate, div, flags, rateInUse, divInUse, lateThreshold;
  };
  // The threshold is two frame times in milliseconds: 2000 / 25 = 80 and 2000 / 50 = 40, and a
  // rate of 0 gives 2000. The set rate counts only with the flag, and 0xFFFFFFFF keeps the file's
  // rate and divisor even then, so the 3 is ignored.
  for (const Case c : {Case{50, 1, ZELK_OPEN_FRAME_RATE, 50, 1, 40}, Case{50, 1, 0, 25, 1, 80},
                       Case{0xFFFFFFFF, 3, ZELK_OPEN_FRAME_RATE, 25, 1, 80},
                       Case{0, 1, ZELK_OPEN_FRAME_RATE, 0, 1, 2000}}) {
    ZelkSetFrameRate(c.rate, c.div);
    HZELK h = OpenInMemory(movie, c.flags);
    if (!h) continue;
    EXPECT_EQ(h->frameRate, c.rateInUse);
    EXPECT_EQ(h->frameRateDiv, c.divInUse);
    ZelkMovie* m = MovieOf(h);
    EXPECT_EQ(m->lateThreshold, c.lateThreshold);
    EXPECT_EQ(m->fileFrameRate, 25u);
    // The ring is sized by the file's rate of 25, whatever rate is in use.
    EXPECT_EQ(m->statRingSize, 25u);
    ZelkCloseMovie(h);
  }
  // Leaves the value that means "no override" behind for later opens.
  ZelkSetFrameRate(0xFFFFFFFF, 1);
}

TEST(OpenRules, IndexSummaryAndClockStart) {
  MovieRecipe r;
  r.frames = 30;
  // Every frame is a key, as allKeyFrames expects below.
  r.keyEvery = 1;
  const std::vector<uint8_t> movie = MakeMovie(r);
  HZELK h = OpenInMemory(movie, 0);
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  EXPECT_EQ(m->allKeyFrames, 1u);
  // Frames grow by 7 bytes each, so the last second of frames is the largest.
  EXPECT_EQ(m->peakSecondFrame, 4u);
  // Entries 4 and 29 lie 25 frames apart, one second at 25 fps. Both have the key bit set, so it
  // cancels out and the difference is a plain byte count.
  EXPECT_EQ(m->peakSecondBytes, GetLe32(m->frameIndex + 4 * 29) - GetLe32(m->frameIndex + 4 * 4));
  EXPECT_EQ(m->videoOn, 1u);
  EXPECT_EQ(m->tracks[0].rateFactor, kRateOne);
  EXPECT_EQ(m->playingTrackCount, 0u);
  EXPECT_EQ(m->soundOn, 0u);
  EXPECT_EQ(m->closing, 0u);
  ZelkCloseMovie(h);
}

TEST(OpenRules, NoFrameBuffersWhenTheCallerProvidesThem) {
  const std::vector<uint8_t> movie = MakeMovie(MovieRecipe{});
  HZELK h = OpenInMemory(movie, ZELK_OPEN_NO_FRAME_BUFFERS);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MovieOf(h)->frameBuffers, nullptr);
  EXPECT_EQ(MovieOf(h)->frameBufferBlock, nullptr);
  ZelkCloseMovie(h);
}

// The read-ahead size the provider turns the request into decides between streaming and
// preloading; a ring of nine tenths of the movie or more grows to hold all of it.
TEST(OpenRules, IoBufferSizeChoosesBetweenStreamingAndPreloading) {
  MovieRecipe r = StreamingRecipe();
  // The longer movie makes a tenth of its size, about 158,000 bytes, larger than 0x20000
  // (131,072). At 60 frames a tenth is only about 61,000 bytes, and the assertion below would
  // fail.
  r.frames = 150;
  MemorySource source;
  source.bytes = MakeMovie(r);
  const uint32_t sizeField = uint32_t(source.bytes.size()) - 8;
  const uint32_t nineTenths = sizeField / 10 * 9;
  ASSERT_LT(nineTenths + 0x20000u, sizeField);
  // `ringAsked` is the size that SetInfo must receive. Without preload, 0 means that the peak
  // one-second size is expected instead.
  struct Case {
    uint32_t wanted, flags, ringAsked;
    bool preload;
  };
  const uint32_t given = ZELK_OPEN_IO_BUFFER_SIZE;
  // A request within 0x20000 bytes of the size field preloads and announces a ring of 0. At nine
  // tenths the ring grows to the size field plus 16, and one byte less is passed on as it is.
  // Requests of 0 and 0xFFFFFFFF count as none.
  const Case cases[] = {
      {sizeField - 0x20000, given, 0, true},
      {nineTenths, given, sizeField + 16, false},
      {nineTenths - 1, given, nineTenths - 1, false},
      {0x30000, given, 0x30000, false},
      {0x30000, 0, 0, false},  // without the flag: the peak one-second size
      {0, given, 0, false},
      {0xFFFFFFFF, given, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wanted " << c.wanted << " flags " << c.flags);
    ZelkSetIoProvider(MemoryProviderOpen);
    ZelkSetIoBufferSize(c.wanted);
    HZELK h = ZelkOpenMovie(&source, ZELK_OPEN_IO_PROVIDER | c.flags);
    ASSERT_NE(h, nullptr) << ZelkGetError();
    const uint32_t expected = c.preload || c.ringAsked ? c.ringAsked : MovieOf(h)->peakSecondBytes;
    // The source is shared by all the cases, but each open overwrites this value through SetInfo.
    EXPECT_EQ(source.setInfoSize, expected);
    EXPECT_EQ((h->openFlags & ZELK_OPEN_PRELOAD) != 0, c.preload);
    EXPECT_EQ(MovieOf(h)->fileImage != nullptr, c.preload);
    ZelkCloseMovie(h);
  }
}

// The serial is the open counter before its increment: consecutive, whatever was closed, and
// untouched by failed opens.
TEST(OpenRules, SerialsCountSuccessfulOpens) {
  const std::vector<uint8_t> movie = MakeMovie(MovieRecipe{});
  HZELK a = OpenInMemory(movie, 0);
  HZELK b = OpenInMemory(movie, 0);
  ASSERT_TRUE(a && b);
  // Earlier tests in the same process may have opened movies, so serials are compared with this
  // one and not with fixed numbers.
  const uint32_t first = MovieOf(a)->serial;
  EXPECT_EQ(MovieOf(b)->serial, first + 1);
  ZelkCloseMovie(a);
  // This failed open comes between two good ones and must not use up a number.
  EXPECT_EQ(ZelkOpenMovie("/nonexistent/zelk.zlk", 0), nullptr);
  HZELK c = OpenInMemory(movie, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(MovieOf(c)->serial, first + 2);
  ZelkCloseMovie(b);
  ZelkCloseMovie(c);
}

}  // namespace
}  // namespace zelk::test
