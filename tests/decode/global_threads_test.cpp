// The process-wide values that any thread may use at once: the pending options with the opens
// that take them, and the last-error text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decode/movie_fixture.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

// Each thread sets its options and opens; every open works and has one of the frame rates that
// were set, whole.
TEST(ConcurrentOpens, OpensOnSeveralThreadsTakeTheirOptionsWhole) {
  const std::vector<uint8_t> movie = MakeMovie(MovieRecipe{});
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const uint32_t ids[2] = {t, 0};
        ZelkSetSoundTracks(2, ids);
        ZelkSetFrameRate(10 + t, 1);
        HZELK h = ZelkOpenMovie(movie.data(),
                                ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_FRAME_RATE | ZELK_OPEN_TRACKS);
        if (!h) {
          ++failures;
          continue;
        }
        // Either this thread's rate or another's, or none left pending (the file's 25).
        if (h->frameRate != 25 && (h->frameRate < 10 || h->frameRate > 13)) ++failures;
        if (h->frameRateDiv != 1) ++failures;
        ZelkCloseMovie(h);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  ZelkSetFrameRate(0xFFFFFFFF, 1);
  ZelkSetSoundTracks(1, std::vector<uint32_t>{0}.data());
}

// A reader never sees half of one text and half of another.
TEST(ErrorText, ReadersSeeWholeTextsWhileAnotherThreadSetsThem) {
  const std::string a(200, 'a'), b(120, 'b');
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; i < 20000; ++i) ZelkSetError(i % 2 ? a.c_str() : b.c_str());
    done = true;
  });
  int torn = 0;
  while (!done) {
    const std::string seen = ZelkGetError();
    if (seen != a && seen != b && !seen.empty()) ++torn;
  }
  setter.join();
  EXPECT_EQ(torn, 0);
  ZelkSetError("");
}

}  // namespace
}  // namespace zelk::test
