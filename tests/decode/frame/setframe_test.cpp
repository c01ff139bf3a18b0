// Making a frame current: where its packet lies, when it is read, and damaged indexes.
#include <gtest/gtest.h>

#include "decode/movie_fixture.h"
#include "platform/nuvclock.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/frame/zelksetframe.h"

namespace zelk::test {
namespace {

TEST(SetFrame, InMemoryPacketsAreAddressedInPlace) {
  const std::vector<uint8_t> movie = MakeMovie(MovieRecipe{});
  HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  ZelkSetFrame(m, 4);
  EXPECT_EQ(h->prevFrameNum, 1u);
  EXPECT_EQ(h->frameNum, 4u);
  EXPECT_EQ(m->readFrameNum, 4u);
  EXPECT_EQ(m->framePacket, movie.data() + m->readOffset);
  EXPECT_EQ(m->framePacketSize, PacketOf(movie, 4).size());
  EXPECT_EQ(m->frameReadPending, 0u);
  ZelkSetFrame(m, 0);  // counts as frame 1
  EXPECT_EQ(h->frameNum, 1u);
  EXPECT_EQ(h->prevFrameNum, 4u);
  EXPECT_EQ(m->frameIsKey, 1u);
  ZelkCloseMovie(h);
}

// Coming back to frame 1 more than five minutes after the last mark asks for a resync.
TEST(SetFrame, FrameOneMarksTheLoopTime) {
  const std::vector<uint8_t> movie = MakeMovie(MovieRecipe{});
  HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(h, nullptr);
  ZelkMovie* m = MovieOf(h);
  const uint32_t now = NuvMilliseconds();
  m->loopTime = now - 1000;
  ZelkSetFrame(m, 1);
  EXPECT_EQ(m->loopResync, 0u);
  EXPECT_EQ(m->loopTime, now - 1000);
  m->loopTime = now - 300001;
  ZelkSetFrame(m, 2);
  EXPECT_EQ(m->loopResync, 0u);
  ZelkSetFrame(m, 1);
  EXPECT_EQ(m->loopResync, 1u);
  EXPECT_GE(m->loopTime - now, 0u);
  EXPECT_LT(m->loopTime - now, 60000u);
  ZelkCloseMovie(h);
}

// Without an IO thread: frame 1 is never taken as buffered, so the open leaves it pending; once
// it is read, the next packet lies inside the filled ring and is copied by ZelkSetFrame itself.
TEST(SetFrame, PacketInsideTheBufferedWindowIsReadAtOnce) {
  const std::vector<uint8_t> movie = MakeMovie(StreamingRecipe());
  const TempFile file(movie);
  ZelkSetIoBufferSize(1);
  HZELK h = ZelkOpenMovie(file.path(), ZELK_OPEN_IO_BUFFER_SIZE | ZELK_OPEN_NO_BACKGROUND_IO);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  ZelkMovie* m = MovieOf(h);
  EXPECT_EQ(m->frameReadPending, 1u);
  ZelkWaitFrameRead(m);
  EXPECT_EQ(m->frameWindowStart, m->readOffset + m->framePacketSize);
  ZelkSetFrame(m, 2);
  EXPECT_EQ(m->frameReadPending, 0u);
  EXPECT_EQ(std::vector<uint8_t>(m->framePacket, m->framePacket + m->framePacketSize),
            PacketOf(movie, 2));
  ZelkCloseMovie(h);
}

// An index entry beyond the movie's end cuts the packet at the end of the image.
TEST(SetFrame, DamagedIndexNeverPointsOutsideTheImage) {
  MovieRecipe r;
  r.frames = 4;
  std::vector<uint8_t> movie = MakeMovie(r);
  const uint32_t movieLength = uint32_t(movie.size());
  PutLe32(movie, 44 + 4 * 4, movieLength + 100000);
  for (const uint32_t flags : {ZELK_OPEN_FROM_MEMORY, ZELK_OPEN_PRELOAD}) {
    const TempFile file(movie);
    const void* name =
        flags == ZELK_OPEN_FROM_MEMORY ? static_cast<const void*>(movie.data()) : file.path();
    HZELK h = ZelkOpenMovie(name, flags);
    ASSERT_NE(h, nullptr) << ZelkGetError();
    ZelkMovie* m = MovieOf(h);
    ZelkSetFrame(m, 4);
    const uint32_t firstFrame = GetLe32(movie.data() + 44) & ~1u;
    EXPECT_EQ(m->framePacket + m->framePacketSize, m->fileImage + (movieLength - firstFrame));
    ZelkCloseMovie(h);
  }
}

// A header that understates the largest frame cuts each packet to the read buffer rather than
// writing past it (the sanitizer build would see the overrun).
TEST(SetFrame, PacketLargerThanTheHeaderSaysIsCutToTheReadBuffer) {
  std::vector<uint8_t> movie = MakeMovie(StreamingRecipe());
  PutLe32(movie, 12, 100);
  const TempFile file(movie);
  ZelkSetIoBufferSize(1);
  HZELK h = ZelkOpenMovie(file.path(), ZELK_OPEN_IO_BUFFER_SIZE);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  ZelkMovie* m = MovieOf(h);
  for (uint32_t n = 1; n <= 3; ++n) {
    ZelkSetFrame(m, n);
    ZelkWaitFrameRead(m);
    EXPECT_LE(m->framePacket + m->framePacketSize, m->frameReadBuffer + 100 + 1280);
    const std::vector<uint8_t> want = PacketOf(movie, n);
    EXPECT_TRUE(std::equal(m->framePacket, m->framePacket + m->framePacketSize, want.begin()));
  }
  ZelkCloseMovie(h);
}

}  // namespace
}  // namespace zelk::test
