// Decoding while other threads work on the same movie: the frame's two parts, the IO thread
// reading ahead while the caller loops the movie and reads its statistics. Under ThreadSanitizer
// these are the paths where the threads meet.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "decode/movie_fixture.h"
#include "platform/nuvmem.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

struct FrameMarks {
  uint32_t percent;
  std::vector<uint8_t> map;
  bool operator==(const FrameMarks&) const = default;
};

// Every frame once on the threads given, with change tracking on from the start.
std::vector<FrameMarks> PlayMarks(const PictureMovieRecipe& r, uint32_t threadB) {
  OpenPicture movie(r, ZELK_OPEN_ALPHA);
  EXPECT_TRUE(movie.handle()) << ZelkGetError();
  ZelkMovie* m = movie.movie();
  // As the first conversion leaves them: one map in both pointers.
  m->changeMapA = m->changeMapB = static_cast<uint8_t*>(NUV_ALLOC((m->changeMapSize + 47) & ~31u));
  std::memset(m->changeMapA, 0, m->changeMapSize + 16);
  std::vector<FrameMarks> marks;
  for (uint32_t k = 0; k < r.frames; ++k) {
    EXPECT_EQ(ZelkDecodeFrameAsync(movie.handle(), 0, threadB), 1);
    EXPECT_EQ(ZelkDecodeFrameWait(movie.handle()), 1);
    marks.push_back({m->lastChangedPercent,
                     std::vector<uint8_t>(m->changeMapLast, m->changeMapLast + m->changeMapSize)});
    ZelkAdvanceFrame(movie.handle());
  }
  return marks;
}

// Skip blocks fall on different areas in each plane, so the count of unchanged areas depends on
// which planes' marks a plane can see: it must not depend on whether the parts ran together.
TEST(ThreadedDecode, TheChangedShareAndTheMarksAreTheSameForOneThreadAndTwo) {
  StartDecodeThreads();
  PictureMovieRecipe r;
  r.frames = 9;
  r.keyEvery = 4;
  const std::vector<FrameMarks> one = PlayMarks(r, 0);
  bool partial = false;
  for (const FrameMarks& f : one) partial = partial || (f.percent > 0 && f.percent < 100);
  EXPECT_TRUE(partial) << "the movie should change only part of some frames";
  for (int run = 0; run < 5; ++run) EXPECT_EQ(PlayMarks(r, 1), one) << "run " << run;
}

// The caller sets the looping bit and reads the statistics while the IO thread reads ahead and
// clears the bit; the second pass gives the pictures of the first.
TEST(ThreadedDecode, AStreamedMovieLoopsWhileTheCallerReadsItsStatistics) {
  StartDecodeThreads();
  PictureMovieRecipe r;
  r.width = 320;
  r.height = 240;
  r.frames = 12;
  r.rawEvery = 1;  // about 170 KB a frame: a 256 KB ring streams
  const TempFile file(MakePictureMovie(r));
  ZelkSetIoBufferSize(256 * 1024);
  HZELK h = ZelkOpenMovie(file.path(), ZELK_OPEN_IO_BUFFER_SIZE);
  ASSERT_TRUE(h) << ZelkGetError();
  ASSERT_FALSE(MovieOf(h)->fileImage);
  std::vector<uint64_t> passes[2];
  for (auto& pass : passes) {
    for (uint32_t k = 0; k < h->frameCount; ++k) {
      ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 1), 1) << ZelkGetError();
      ZelkRealtimeStats stats;
      ZelkGetRealtime(h, &stats);
      ZelkShouldWait(h);
      ZelkDecodeFrameWait(h);
      pass.push_back(PictureDigest(MovieOf(h)));
      if (k + 2 == h->frameCount)
        std::atomic_ref<uint32_t>(h->openFlags).fetch_or(ZELK_OPEN_LOOPING);
      ZelkAdvanceFrame(h);
    }
  }
  EXPECT_EQ(passes[0], passes[1]);
  EXPECT_EQ(h->readError, 0u);
  ZelkCloseMovie(h);
}

}  // namespace
}  // namespace zelk::test
