// The IO thread with real streaming movies: it refills the movie that runs emptier, lets a close
// through while it reads ahead, and turns a short read into the movie's read error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "decode/movie_fixture.h"
#include "sdk/decode/frame/zelksetframe.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

uint32_t Used(ZelkMovie* m) {
  return std::atomic_ref<uint32_t>(m->io.bufferUsed).load();
}

// The smallest ring, 256 KiB, holds about 25 of the streaming recipe's frames.
HZELK OpenStreaming(const char* path, uint32_t flags = 0) {
  ZelkSetIoBufferSize(1);
  return ZelkOpenMovie(path, ZELK_OPEN_IO_BUFFER_SIZE | flags);
}

bool RingFull(ZelkMovie* m) {
  return Used(m) > 0x20000;
}

TEST(IoThreadMovies, RefillsTheMovieThatRunsEmptier) {
  const std::vector<uint8_t> movie = MakeMovie(StreamingRecipe());
  const TempFile file(movie);
  // Without the open's own fill, only the thread reads ahead.
  HZELK h[2] = {OpenStreaming(file.path(), ZELK_OPEN_NO_FILL),
                OpenStreaming(file.path(), ZELK_OPEN_NO_FILL)};
  ASSERT_TRUE(h[0] && h[1]) << ZelkGetError();
  ZelkMovie* m[2] = {MovieOf(h[0]), MovieOf(h[1])};
  ASSERT_EQ(m[0]->io.bufferSize, 0x40000u);
  ASSERT_TRUE(Eventually([&] { return RingFull(m[0]) && RingFull(m[1]); }));

  // Drain the movie that the thread does not serve while the other stays full: the thread moves
  // over to it.
  ZelkMovie* current = iothread::CurrentMovie();
  ASSERT_TRUE(current == m[0] || current == m[1]);
  ZelkMovie* drained = current == m[0] ? m[1] : m[0];
  for (uint32_t n = 2; n <= 22; ++n) {
    ZelkSetFrame(drained, n);
    ZelkWaitFrameRead(drained);
    ASSERT_EQ(
        std::vector<uint8_t>(drained->framePacket, drained->framePacket + drained->framePacketSize),
        PacketOf(movie, n));
  }
  EXPECT_TRUE(Eventually([&] { return iothread::CurrentMovie() == drained && RingFull(drained); }))
      << "holds " << Used(drained) << " bytes";
  EXPECT_TRUE(RingFull(current));
  ZelkCloseMovie(h[0]);
  ZelkCloseMovie(h[1]);
}

// At 1 MiB/s every background chunk takes about 125 ms, so the close meets the thread inside
// one. The next open gets a new thread that works as before.
TEST(IoThreadMovies, CloseWhileTheThreadReadsAhead) {
  const std::vector<uint8_t> movie = MakeMovie(StreamingRecipe());
  const TempFile file(movie);
  ZelkSetSimulate(0x100000);
  HZELK h = OpenStreaming(file.path(), ZELK_OPEN_NO_FILL | ZELK_OPEN_SIMULATE);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  ZelkMovie* m = MovieOf(h);
  ASSERT_TRUE(Eventually([&] { return Used(m) > 0; }));
  ASSERT_FALSE(RingFull(m)) << "the ring filled before the close";
  ZelkCloseMovie(h);

  h = OpenStreaming(file.path());
  ASSERT_NE(h, nullptr) << ZelkGetError();
  m = MovieOf(h);
  for (uint32_t n = 2; n <= m->frameCount; ++n) {
    ZelkSetFrame(m, n);
    ZelkWaitFrameRead(m);
    ASSERT_EQ(std::vector<uint8_t>(m->framePacket, m->framePacket + m->framePacketSize),
              PacketOf(movie, n));
  }
  EXPECT_EQ(h->readError, 0u);
  ZelkCloseMovie(h);
}

// The file loses its tail after the open: whichever side meets the end, the movie reports the
// read error, and nothing waits for ever on the frames after it.
TEST(IoThreadMovies, FileCutShortDuringPlayGivesTheReadError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses to cut a file that the movie holds open sharing it for reading";
#endif
  for (const uint32_t flags : {0u, uint32_t(ZELK_OPEN_NO_BACKGROUND_IO)}) {
    const std::vector<uint8_t> movie = MakeMovie(StreamingRecipe());
    const TempFile file(movie);
    HZELK h = OpenStreaming(file.path(), flags);
    ASSERT_NE(h, nullptr) << ZelkGetError();
    ZelkMovie* m = MovieOf(h);
    std::filesystem::resize_file(file.path(), 0x50000);
    for (uint32_t n = 2; n <= m->frameCount; ++n) {
      ZelkSetFrame(m, n);
      ZelkWaitFrameRead(m);
    }
    EXPECT_EQ(h->readError, 1u) << "flags " << std::hex << flags;
    EXPECT_EQ(m->io.readError, 1u);
    ZelkCloseMovie(h);
  }
}

}  // namespace
}  // namespace zelk::test
