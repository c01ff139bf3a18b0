// Two streaming movies that share the IO thread, closed in either order.
#include <gtest/gtest.h>

#include "decode/movie_fixture.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/frame/zelksetframe.h"

namespace zelk::test {
namespace {

// Plays two movies from files in lockstep and compares every frame's packet with the bytes of its
// own movie, so data delivered to the wrong one would show. The second pass reverses the closing
// order.
TEST(TwoMovies, StreamSideBySideAndCloseInEitherOrder) {
  MovieRecipe other = StreamingRecipe();
  // A different video size from the first recipe's helps to tell the two movies' packets apart.
  other.videoBytes = 12000;
  const std::vector<uint8_t> movies[2] = {MakeMovie(StreamingRecipe()), MakeMovie(other)};
  const TempFile files[2] = {TempFile(movies[0]), TempFile(movies[1])};
  for (const bool firstClosesFirst : {true, false}) {
    HZELK h[2];
    for (int i = 0; i < 2; ++i) {
      ZelkSetIoBufferSize(1);
      h[i] = ZelkOpenMovie(files[i].path(), ZELK_OPEN_IO_BUFFER_SIZE);
      ASSERT_NE(h[i], nullptr) << ZelkGetError();
      EXPECT_EQ(MovieOf(h[i])->onServiceList, 1u);
    }
    EXPECT_EQ(MovieOf(h[1])->serial, MovieOf(h[0])->serial + 1);
    for (uint32_t n = 1; n <= 60; ++n) {
      for (int i = 0; i < 2; ++i) {
        ZelkMovie* m = MovieOf(h[i]);
        // Frame 1 is already current after the open, so stepping starts at frame 2.
        if (n > 1) ZelkSetFrame(m, n);
        ZelkWaitFrameRead(m);
        const std::vector<uint8_t> want = PacketOf(movies[i], n);
        ASSERT_EQ(std::vector<uint8_t>(m->framePacket, m->framePacket + m->framePacketSize), want)
            << "movie " << i << " frame " << n;
      }
    }
    ZelkCloseMovie(h[firstClosesFirst ? 0 : 1]);
    ZelkCloseMovie(h[firstClosesFirst ? 1 : 0]);
  }
}

}  // namespace
}  // namespace zelk::test
