// The movie's conversion entry point on decoded movies: the same bytes as the conversion of the
// same planes, changed-block conversion against full conversion, and the late frame's skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "decode/clock/clock_fixture.h"
#include "decode/frame/doframe_fixture.h"
#include "sdk/decode/clock/zelkclock.h"
#include "tests/decode/convert/convert_fixture.h"
#include "tests/decode/convert/convertframe_movie.h"

namespace zelk::testing {
namespace {

using test::OpenPicture;
using test::PictureMovieRecipe;

void DecodeNext(HZELK h) {
  ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 0), 1) << ZelkGetError();
  ZelkDecodeFrameWait(h);
}

// The movie's current planes converted directly, as the entry point should do it.
Target Reference(HZELK h, uint32_t flags, uint32_t width, uint32_t height) {
  const ZelkMovie* m = MovieOf(h);
  const FrameBuffers& fb = *m->frameBuffers;
  Target t = MakeTarget(m->width, m->height, flags & ConvertFormatMask);
  ConvertFrameInput in{};
  in.planes = &fb.sets[fb.current];
  in.hasAlpha = fb.sets[0].planes[kPlaneAlpha].pixels != nullptr;
  in.source = SourceRect(width, height, m->width, m->height, m->fileWidth, m->fileHeight);
  in.dest = t.bytes.data();
  in.destPitch = t.pitch;
  in.destHeight = t.lines;
  in.flags = flags | (m->openFlags & ConvertMovieFlagsMask);
  in.features = ConvertCpuFeatures();
  ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
  ConvertPicture(s, in, nullptr);
  return t;
}

TEST(ConvertFrame, ConvertsTheCurrentPictureAsTheDriverDoes) {
  struct Case {
    const char* name;
    bool alpha, grey;
    uint32_t openFlags;  // scaling mode stored with the open
    uint32_t flags;
    uint32_t width, height;  // 0: the displayed size
  } cases[] = {
      {"xrgb", false, false, 0, Xrgb32, 0, 0},
      {"argb with alpha", true, false, 0, Argb32, 0, 0},
      {"show alpha", true, false, 0, Rgb565 | ConvertShowAlpha, 0, 0},
      {"grey movie", false, true, 0, Xrgb32, 0, 0},
      {"yv12", false, false, 0, YV12, 0, 0},
      {"rectangle larger than the picture", false, false, 0, Xrgb32, 2000, 2000},
      {"part of the picture", false, false, 0, UYVY, 21, 13},
      {"width and height doubled at the open", false, false, 4u << ZELK_OPEN_SCALE_SHIFT, Xrgb32, 0,
       0},
      {"caller's mode 7 overrides the movie's", false, false, 1u << ZELK_OPEN_SCALE_SHIFT,
       Bgr24 | (7u << ConvertScaleShift), 0, 0},
  };
  test::StartDecodeThreads();
  for (const Case& c : cases) {
    PictureMovieRecipe r;
    r.width = 50;
    r.height = 34;
    r.rawEvery = 3;
    r.alpha = c.alpha;
    r.grey = c.grey;
    OpenPicture movie(r, (c.alpha ? ZELK_OPEN_ALPHA : 0) | c.openFlags);
    const HZELK h = movie.handle();
    ASSERT_TRUE(h) << c.name << ": " << ZelkGetError();
    DecodeNext(h);
    ZelkAdvanceFrame(h);
    DecodeNext(h);
    const uint32_t w = c.width ? c.width : h->width, ht = c.height ? c.height : h->height;
    const uint32_t flags = c.flags | ConvertAll;
    const Target expected = Reference(h, flags, w, ht);
    // Bottom-up: the same lines in the opposite order in memory. (YV12's chroma planes follow
    // their own rule there, covered with the driver.)
    const bool yv12 = (flags & ConvertFormatMask) == YV12;
    for (bool negative : {false, true}) {
      if (negative && yv12) continue;
      Target t = MakeTarget(h->width, h->height, flags & ConvertFormatMask);
      EXPECT_EQ(
          ZelkConvertFrame(h, t.bytes.data(), negative ? -t.pitch : t.pitch, t.lines, w, ht, flags),
          0);
      if (negative) {
        const size_t line = size_t(t.pitch);
        for (uint32_t y = 0; y < t.lines / 2; ++y)
          std::swap_ranges(t.bytes.begin() + y * line, t.bytes.begin() + (y + 1) * line,
                           t.bytes.begin() + (t.lines - 1 - y) * line);
      }
      EXPECT_EQ(t.bytes, expected.bytes) << c.name << (negative ? " bottom-up" : "");
    }
    EXPECT_EQ(movie.movie()->lastConvertFlags & ConvertShowAlpha,
              c.alpha ? flags & ConvertShowAlpha : 0)
        << c.name;
  }
}

TEST(ConvertFrame, UnusableArgumentsWriteNothing) {
  PictureMovieRecipe r;
  OpenPicture movie(r);
  const HZELK h = movie.handle();
  test::StartDecodeThreads();
  DecodeNext(h);
  std::vector<uint8_t> buffer(64 * 48 * 4, 0xEE);
  EXPECT_EQ(ZelkConvertFrame(nullptr, buffer.data(), 256, 48, 64, 48, Xrgb32), 0);
  EXPECT_EQ(ZelkConvertFrame(h, nullptr, 256, 48, 64, 48, Xrgb32), 0);
  EXPECT_EQ(ZelkConvertFrame(h, buffer.data(), 256, 48, 0, 48, Xrgb32), 0);
  EXPECT_EQ(ZelkConvertFrame(h, buffer.data(), 256, 48, 64, 0, Xrgb32), 0);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }));
}

// A player's buffer keeps the last frame, so converting only the changed blocks of each new frame
// must leave it equal to a full conversion. Starts the change tracking on the first call.
TEST(ConvertFrame, ChangedBlocksKeepTheBufferEqualToFullConversions) {
  for (uint32_t format : {uint32_t(Xrgb32), uint32_t(Rgb24), uint32_t(YV12)}) {
    const std::vector<uint8_t> bytes = test::MakeClusteredMovie(100, 70, 8);
    const HZELK h = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_TRUE(h) << ZelkGetError();
    ZelkMovie* m = MovieOf(h);
    test::StartDecodeThreads();
    Target kept = MakeTarget(h->width, h->height, format);
    uint32_t changedOnly = 0;
    for (uint32_t k = 0; k < 8; ++k) {
      DecodeNext(h);
      const bool fromMap = m->changeMapLast && m->lastChangedPercent < 75;
      Target fresh = MakeTarget(h->width, h->height, format);
      ZelkConvertFrame(h, fresh.bytes.data(), fresh.pitch, fresh.lines, h->width, h->height,
                       format);
      ZelkConvertFrame(h, kept.bytes.data(), kept.pitch, kept.lines, h->width, h->height, format);
      const Target full = Reference(h, format | ConvertAll, h->width, h->height);
      EXPECT_EQ(kept.bytes, full.bytes) << format << " frame " << k;
      if (fromMap) {
        // Only the marked blocks were written: some of the fresh buffer keeps its marker.
        ++changedOnly;
        EXPECT_NE(fresh.bytes, full.bytes) << format << " frame " << k;
      } else {
        EXPECT_EQ(fresh.bytes, full.bytes) << format << " frame " << k;
      }
      ZelkAdvanceFrame(h);
    }
    EXPECT_GE(changedOnly, 3u) << format;
    ZelkCloseMovie(h);
  }
}

// Converting the same frame again after a frame that changed nothing writes nothing.
TEST(ConvertFrame, AnUnchangedFrameWritesNothing) {
  PictureMovieRecipe r;
  r.frames = 4;
  r.keyEvery = 0;
  OpenPicture movie(r);
  const HZELK h = movie.handle();
  ZelkMovie* m = movie.movie();
  test::StartDecodeThreads();
  std::vector<uint8_t> buffer(64 * 48 * 4);
  DecodeNext(h);
  ZelkConvertFrame(h, buffer.data(), 256, 48, 64, 48, Xrgb32);  // starts tracking
  ZelkAdvanceFrame(h);
  DecodeNext(h);
  ASSERT_NE(m->changeMapLast, nullptr);
  std::fill_n(m->changeMapLast, m->changeMapSize, 0);
  m->lastChangedPercent = 0;
  std::vector<uint8_t> marked(buffer.size(), 0xEE);
  ZelkConvertFrame(h, marked.data(), 256, 48, 64, 48, Xrgb32);
  EXPECT_TRUE(std::all_of(marked.begin(), marked.end(), [](uint8_t b) { return b == 0xEE; }));
  ZelkConvertFrame(h, marked.data(), 256, 48, 64, 48, Xrgb32 | ConvertAll);
  EXPECT_FALSE(std::all_of(marked.begin(), marked.end(), [](uint8_t b) { return b == 0xEE; }));
}

// A late frame of a movie with sound is dropped, unless never-skip is asked for or it is the
// last frame; a second conversion of a dropped frame returns at once.
TEST(ConvertFrame, LateFramesAreSkippedUnlessTheyMustBeShown) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool lastFrame;
    int32_t result;
    bool written;
  } cases[] = {
      {"late", 0, false, 1, false},
      {"never skip", ConvertNeverSkip, false, 1, true},
      {"last frame", 0, true, 1, true},
  };
  test::StartDecodeThreads();
  test::FakeClock clock(50000);
  for (const Case& c : cases) {
    PictureMovieRecipe r;
    r.frames = 3;
    OpenPicture movie(r);
    const HZELK h = movie.handle();
    ZelkMovie* m = movie.movie();
    for (uint32_t k = 0; k < (c.lastFrame ? 3u : 1u); ++k) {
      if (k) ZelkAdvanceFrame(h);
      DecodeNext(h);
    }
    // As if a track played and the picture were seconds behind its clock.
    m->playingTrackCount = 1;
    m->soundOn = 1;
    test::SetClock(m, m->framesDecoded, 1, test::FakeClock::now - 10000);
    std::vector<uint8_t> buffer(64 * 48 * 4, 0xEE);
    EXPECT_EQ(ZelkConvertFrame(h, buffer.data(), 256, 48, 64, 48, Xrgb32 | c.flags), c.result)
        << c.name;
    const bool untouched =
        std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; });
    EXPECT_EQ(!untouched, c.written) << c.name;
    EXPECT_EQ(m->frameSkipped, c.written ? 0u : 1u) << c.name;
    if (!c.written) {
      EXPECT_EQ(ZelkConvertFrame(h, buffer.data(), 256, 48, 64, 48, Xrgb32 | ConvertNeverSkip), 1);
      EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xEE; }));
    }
    m->playingTrackCount = 0;
    m->soundOn = 0;
  }
}

}  // namespace
}  // namespace zelk::testing
