// Locks, copies, overlay placement and cursor hiding of display buffers on a scripted screen.
#include <gtest/gtest.h>

#include "sdk/display/displaymode.h"
#include "tests/display/scripted_system.h"
#include "zelk/zelkdisplay.h"

namespace zelk::display::test {
namespace {

class DisplayBlit : public ::testing::Test {
 protected:
  Script& script = UseScript();
  void TearDown() override { DropScript(); }
  void* window = &script;
};

void ExpectBox(const Box& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  EXPECT_EQ(b.left, left);
  EXPECT_EQ(b.top, top);
  EXPECT_EQ(b.right, right);
  EXPECT_EQ(b.bottom, bottom);
}

TEST_F(DisplayBlit, RectanglesLandScaledAtThePicture) {
  script.blitCaps = 0xFF;
  for (uint32_t style : {uint32_t(BlitOffscreenVideoRgb), uint32_t(BlitDibSection)}) {
    script.copies.clear();
    DisplayBuffer* b = DisplayBufferOpen(window, 320, 240, style);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(DisplayBufferSetScale(b, 640, 480), 1);
    DisplayBufferSetOffset(b, 5, 8);
    const ZelkRect rects[] = {{16, 32, 16, 16}, {300, 230, 40, 40}, {400, 0, 16, 16}};
    DisplayBufferBlit(b, rects, 3);
    ASSERT_EQ(script.copies.size(), 2u) << style;  // the third lies outside the picture
    ExpectBox(script.copies[0].src, 16, 32, 32, 48);
    ExpectBox(script.copies[1].src, 300, 230, 320, 240);
    // Screen coordinates for the video surface, client coordinates for the DIB section.
    const int32_t x = style == BlitDibSection ? 8 : 108, y = style == BlitDibSection ? 5 : 95;
    ExpectBox(script.copies[0].dst, x + 32, y + 64, x + 64, y + 96);
    ExpectBox(script.copies[1].dst, x + 600, y + 460, x + 640, y + 480);
    script.copies.clear();
    DisplayBufferBlit(b, rects, 0);
    EXPECT_TRUE(script.copies.empty());
    DisplayBufferBlit(b, nullptr, 0);
    ASSERT_EQ(script.copies.size(), 1u);
    ExpectBox(script.copies[0].src, 0, 0, 320, 240);
    ExpectBox(script.copies[0].dst, x, y, x + 640, y + 480);
    DisplayBufferClose(b);
  }
}

TEST_F(DisplayBlit, OverlayFollowsTheWindowAndShowsAtUnlock) {
  DisplayBuffer* b = DisplayBufferOpen(window, 320, 240, BlitOverlayYUY2);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(script.overlays.empty());  // kept hidden until the first frame
  EXPECT_EQ(script.overlayHides, 1);
  ASSERT_TRUE(DisplayBufferLock(b));
  DisplayBufferUnlock(b);
  ASSERT_EQ(script.overlays.size(), 1u);
  ExpectBox(script.overlays[0].dst, 100, 90, 420, 330);
  EXPECT_EQ(b->overlayShown, 1u);
  // The window moves 10 pixels off the left edge of the screen.
  script.window.clientLeft = -10;
  DisplayBufferSetOffset(b, 0, 0);
  EXPECT_NE(b->flags & BufferDirty, 0u);
  ASSERT_EQ(script.overlays.size(), 2u);
  ExpectBox(script.overlays[1].dst, 0, 90, 310, 330);
  ExpectBox(script.overlays[1].src, 10, 0, 320, 240);
  // Hidden when the window is, and when nothing of it remains on the screen.
  script.window.visible = 0;
  DisplayBufferSetOffset(b, 0, 0);
  script.window.visible = 1;
  script.window.clientLeft = -400;
  DisplayBufferSetOffset(b, 0, 0);
  EXPECT_EQ(script.overlays.size(), 2u);
  EXPECT_EQ(script.overlayHides, 3);
  // The blit paints the colour key where the overlay shows.
  script.window.clientLeft = 100;
  DisplayBufferSetOffset(b, 0, 0);
  DisplayBufferBlit(b, nullptr, 0);
  ASSERT_EQ(script.keyFills.size(), 1u);
  ExpectBox(script.keyFills[0].dst, 100, 90, 420, 330);
  EXPECT_TRUE(script.copies.empty());
  DisplayBufferClose(b);
  EXPECT_EQ(script.overlayHides, 4);
}

TEST_F(DisplayBlit, LostSurfacesAreRestoredOnTheNextLock) {
  DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, BlitOffscreenYUY2);
  ASSERT_NE(b, nullptr);
  DisplayBufferUnlock(b);  // clears the dirty mark of the open
  script.lockResults = {LockResult::kLost};
  ASSERT_TRUE(DisplayBufferLock(b));
  EXPECT_EQ(script.restores, 1);
  EXPECT_NE(b->flags & BufferDirty, 0u);  // the next conversion redraws everything
  DisplayBufferUnlock(b);
  EXPECT_EQ(b->flags & BufferDirty, 0u);
  script.restoreWorks = false;
  script.lockResults = {LockResult::kLost};
  EXPECT_FALSE(DisplayBufferLock(b));
  script.lockResults = {LockResult::kFailed};
  EXPECT_FALSE(DisplayBufferLock(b));
  EXPECT_EQ(script.restores, 2);
  EXPECT_EQ(b->memory, nullptr);
  // A minimised window makes locks fail until the next offset change finds it restored.
  script.window.iconic = 1;
  DisplayBufferSetOffset(b, 0, 0);
  EXPECT_FALSE(DisplayBufferLock(b));
  script.window.iconic = 0;
  DisplayBufferSetOffset(b, 0, 0);
  EXPECT_TRUE(DisplayBufferLock(b));
  DisplayBufferUnlock(b);
  DisplayBufferClose(b);
}

TEST_F(DisplayBlit, PrimaryIsWrittenAtThePicturesScreenPosition) {
  DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, BlitPrimary);
  ASSERT_NE(b, nullptr);
  DisplayBufferSetOffset(b, 3, 2);
  ASSERT_TRUE(DisplayBufferLock(b));
  EXPECT_EQ(b->memory, script.primary.bytes.data() + 93 * 4096 + 102 * 4);
  EXPECT_EQ(b->pitch, 4096);
  DisplayBufferUnlock(b);
  DisplayBufferBlit(b, nullptr, 0);  // already on the screen
  EXPECT_TRUE(script.copies.empty());
  // A picture reaching past the screen is not written.
  script.window.clientLeft = 1000;
  DisplayBufferSetOffset(b, 0, 0);
  EXPECT_FALSE(DisplayBufferLock(b));
  EXPECT_EQ(script.primary.locks, 0);
  DisplayBufferClose(b);
}

TEST_F(DisplayBlit, FitPositionKeepsThePrimaryOnTheScreenAndAligns) {
  DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, BlitPrimary);
  ASSERT_NE(b, nullptr);
  int32_t x = 1001, y = 900;
  DisplayBufferFitPosition(&x, &y);
  EXPECT_EQ(x + b->clientOffsetX, 960);  // 1024 - 64, already even
  EXPECT_EQ(y + b->clientOffsetY, 720);
  x = 11, y = -50;
  DisplayBufferFitPosition(&x, &y);
  EXPECT_EQ(x, 16 - 4);  // client x 15 rounded up to 16
  EXPECT_EQ(y, -20);
  DisplayBufferClose(b);
  script.bits = 16;
  b = DisplayBufferOpen(window, 64, 48, BlitDibSection);
  x = 1001, y = 900;
  DisplayBufferFitPosition(&x, &y);
  EXPECT_EQ(x, 1008 - 4);  // anywhere for the DIB section, 4-pixel steps at 2 bytes
  EXPECT_EQ(y, 900);
  DisplayBufferClose(b);
}

TEST_F(DisplayBlit, ClearWritesBlackInTheBuffersFormat) {
  DisplayBuffer* b = DisplayBufferOpen(window, 4, 2, BlitOffscreenUYVY);
  ASSERT_NE(b, nullptr);
  auto* s = static_cast<FakeSurface*>(b->surface);
  std::fill(s->bytes.begin(), s->bytes.end(), 0xEE);
  ASSERT_TRUE(DisplayBufferClear(b));
  for (int32_t line = 0; line < 2; ++line)
    EXPECT_EQ(std::vector<uint8_t>(s->bytes.begin() + line * s->pitch,
                                   s->bytes.begin() + line * s->pitch + 9),
              (std::vector<uint8_t>{128, 0, 128, 0, 128, 0, 128, 0, 0xEE}));
  DisplayBufferClose(b);
}

TEST_F(DisplayBlit, CursorHiddenAroundLocksWhenItIsDrawnIntoTheScreen) {
  EXPECT_EQ(CursorHideIfOver(120, 120, 64, 64), 0u);  // cursor at (0, 0)
  script.cursorX = script.cursorY = 100;
  EXPECT_EQ(CursorHideIfOver(120, 120, 64, 64), 1u);
  EXPECT_EQ(script.cursorCount, -1);
  CursorShow(1);
  script.cursorX = 200;
  EXPECT_EQ(CursorHideIfOver(120, 120, 64, 64), 0u);
  // A software cursor: the test runs once per cursor and surface; locks hide and show it.
  script.probeAnswer = 1;
  DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, BlitPrimary);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->hideCursor, 1u);
  DisplayBufferClose(b);
  b = DisplayBufferOpen(window, 64, 48, BlitPrimary);
  EXPECT_EQ(script.probes, 1);
  script.cursorX = 110, script.cursorY = 100;
  ASSERT_TRUE(DisplayBufferLock(b));
  EXPECT_EQ(script.cursorCount, -1);
  DisplayBufferUnlock(b);
  EXPECT_EQ(script.cursorCount, 0);
  DisplayBufferClose(b);
  // A hardware cursor, or no mouse at all.
  UseScript();
  b = DisplayBufferOpen(window, 64, 48, BlitPrimary);
  EXPECT_EQ(b->hideCursor, 0u);
  EXPECT_EQ(script.probes, 1);
  DisplayBufferClose(b);
  UseScript();
  script.mouse = false;
  b = DisplayBufferOpen(window, 64, 48, BlitPrimary);
  EXPECT_EQ(script.probes, 0);
  DisplayBufferClose(b);
}

TEST_F(DisplayBlit, ModeChangesFallBackAndAreRestoredOnce) {
  // Asked for 16 bits the screen runs 15: undone; 32 then matches.
  script.reportedDepth[16] = 15;
  ASSERT_TRUE(DisplayRequestMode(408));
  DisplayBuffer* a = DisplayBufferOpen(window, 64, 48, BlitDibSection | DisplayChangeMode);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(script.modeLog,
            (std::vector<std::string>{"change 640x480x16", "restore", "change 640x480x32"}));
  EXPECT_EQ(a->screenWidth, 640u);
  EXPECT_EQ(a->screenBits, 32u);
  // The second buffer shares the change; the request was forgotten.
  DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, BlitDibSection | DisplayChangeMode);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(script.modeLog.size(), 3u);
  DisplayBufferClose(a);
  EXPECT_EQ(script.modeLog.size(), 3u);
  DisplayBufferClose(b);
  EXPECT_EQ(script.modeLog.back(), "restore");
  EXPECT_EQ(script.modeLog.size(), 4u);
  // No depth matches: each miss is undone, then width and height alone.
  UseScript();
  script.reportedDepth[32] = 24;
  script.reportedDepth[24] = 32;
  ASSERT_TRUE(DisplayRequestMode(608));
  a = DisplayBufferOpen(window, 64, 48, BlitDibSection | DisplayChangeMode);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(script.modeLog,
            (std::vector<std::string>{"change 640x480x32", "restore", "change 640x480x24",
                                      "restore", "change 640x480x0"}));
  DisplayBufferClose(a);
  EXPECT_EQ(script.modeLog.back(), "restore");
  // Without the mode bit, or with the connection open, nothing changes.
  UseScript();
  ASSERT_TRUE(DisplayRequestMode(208));
  a = DisplayBufferOpen(window, 64, 48, BlitDibSection);
  DisplayBufferClose(a);
  DirectDrawAcquire(0, window);
  EXPECT_EQ(DisplayModeAcquire(window, 1), 0);
  DirectDrawRelease();
  EXPECT_TRUE(script.modeLog.empty());
}

TEST_F(DisplayBlit, ExclusiveConnectionTriesTheDepthsThroughTheDevice) {
  script.reportedDepth[32] = 24;
  ASSERT_TRUE(DisplayRequestMode(508));  // 32, 24, 16 at 640x480
  DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, BlitOffscreenYUY2 | DisplayChangeMode);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(script.modeLog, (std::vector<std::string>{"change 640x480x32", "change 640x480x24"}));
  EXPECT_EQ(State().bitsPerPixel, 24u);
  DisplayBufferClose(b);
  EXPECT_EQ(State().connections, 0u);
}

}  // namespace
}  // namespace zelk::display::test
