// The frame road through a display buffer on a scripted screen: lock, convert, unlock, dirty
// rectangles, blit. Only the changed rectangles are copied, and the screen still equals the
// whole decoded frame.
#include <gtest/gtest.h>

#include <cstring>

#include "decode/frame/doframe_fixture.h"
#include "tests/display/few_changes_movie.h"
#include "tests/display/scripted_system.h"
#include "zelk/zelkdisplay.h"

namespace zelk::display::test {
namespace {

TEST(DisplayDirty, OnlyChangedRectanglesAreCopied) {
  Script& script = UseScript();
  zelk::test::StartDecodeThreads();
  const uint32_t w = 96, h = 64;
  const std::vector<uint8_t> bytes = FewChangesMovie();
  HZELK movie = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(movie, nullptr) << ZelkGetError();
  DisplayBuffer* b = DisplayBufferOpen(&script, w, h, BlitOffscreenVideoRgb);
  ASSERT_NE(b, nullptr);
  const auto* surface = static_cast<const FakeSurface*>(b->surface);
  std::vector<uint8_t> screen(size_t(w) * h * 4, 0x55), whole(screen.size());
  uint32_t partialFrames = 0;
  for (uint32_t frame = 1; frame <= 5; ++frame) {
    ASSERT_EQ(ZelkDecodeFrameAsync(movie, 0, 0), 1);
    ZelkDecodeFrameWait(movie);
    const bool redraw = (b->flags & BufferDirty) != 0;
    ASSERT_TRUE(DisplayBufferLock(b));
    ZelkConvertFrame(movie, b->memory, b->pitch, h, w, h, b->flags);
    DisplayBufferUnlock(b);
    script.copies.clear();
    if (redraw) {
      DisplayBufferBlit(b, nullptr, 0);
    } else {
      const int32_t count = ZelkGetDirtyRects(movie, b->flags);
      DisplayBufferBlit(b, ZelkDirtyRects(movie), uint32_t(count));
    }
    // The scripted screen copies what it is asked to: the picture sits at the client origin.
    uint64_t copied = 0;
    for (const Copy& c : script.copies) {
      EXPECT_EQ(c.dst.left - b->screenX, c.src.left);
      EXPECT_EQ(c.dst.top - b->screenY, c.src.top);
      for (int32_t y = c.src.top; y < c.src.bottom; ++y)
        std::memcpy(&screen[(size_t(y) * w + c.src.left) * 4],
                    &surface->bytes[size_t(y) * surface->pitch + c.src.left * 4],
                    size_t(c.src.right - c.src.left) * 4);
      copied += uint64_t(c.src.right - c.src.left) * (c.src.bottom - c.src.top);
    }
    if (frame > 2) {
      EXPECT_LE(copied, 2u * 16 * 16) << "frame " << frame;
    }
    if (copied < uint64_t(w) * h) ++partialFrames;
    ZelkConvertFrame(movie, whole.data(), int32_t(w * 4), h, w, h, Xrgb32 | ConvertAll);
    EXPECT_EQ(screen, whole) << "frame " << frame;
    ZelkAdvanceFrame(movie);
  }
  EXPECT_EQ(partialFrames, 3u);  // from the frame after change tracking began
  DisplayBufferClose(b);
  ZelkCloseMovie(movie);
  DropScript();
}

}  // namespace
}  // namespace zelk::display::test
