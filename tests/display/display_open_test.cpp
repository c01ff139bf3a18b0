// Opening display buffers of every style on a scripted screen: formats, flags, stretch sets,
// the error texts, and the references given back.
#include <gtest/gtest.h>

#include "sdk/display/displaymode.h"
#include "tests/display/scripted_system.h"
#include "zelk/zelkdisplay.h"

namespace zelk::display::test {
namespace {

// The test framework builds a new fixture for each test, so each starts with a fresh script. Tests
// may call UseScript again midway and go on using the same reference. The script's address serves
// as the window handle.
class DisplayOpen : public ::testing::Test {
 protected:
  Script& script = UseScript();
  // This also runs after a failed ASSERT has left the test body early, so the script does not leak
  // into the next test.
  void TearDown() override { DropScript(); }
  void* window = &script;
};

TEST_F(DisplayOpen, AutomaticIsADibSectionOfTheScreenDepth) {
  // Each pitch is the row's bytes raised to a multiple of 32: 100 pixels of 2 bytes are 200 and
  // become 224, 300 becomes 320 and 400 becomes 416.
  struct Case {
    uint32_t bits;
    bool is565;
    uint32_t format;
    int32_t pitch;  // for a width of 100
  } cases[] = {{16, true, Rgb565, 224},
               {16, false, Xrgb1555, 224},
               {24, true, Rgb24, 320},
               {32, true, Xrgb32, 416}};
  for (const Case& c : cases) {
    UseScript();
    script.bits = c.bits;
    script.is565 = c.is565;
    DisplayBuffer* b = DisplayBufferOpen(window, 100, 50, BlitAutomatic);
    ASSERT_NE(b, nullptr) << c.bits;
    EXPECT_EQ(b->flags, c.format | BufferDirty) << c.bits;  // the first frame redraws all
    // The record holds the style that was chosen, not the automatic request.
    EXPECT_EQ(b->style, uint32_t(BlitDibSection));
    EXPECT_EQ(b->dibPitch, c.pitch) << c.bits;
    EXPECT_EQ(b->allowedStretch, StretchAll);
    EXPECT_STREQ(DisplayBufferStyleName(b), "DIB Section");
    ASSERT_TRUE(DisplayBufferLock(b));
    EXPECT_EQ(b->pitch, c.pitch);
    DisplayBufferUnlock(b);
    // The pointer is valid only between lock and unlock, and unlocking sets it to null.
    EXPECT_EQ(b->memory, nullptr);
    DisplayBufferClose(b);
    EXPECT_EQ(State().modeReferences, 0u);
  }
}

TEST_F(DisplayOpen, RecordMeasuresTheWindow) {
  DisplayBuffer* b = DisplayBufferOpen(window, 160, 120, BlitDibSection);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->clientOffsetX, 4);
  EXPECT_EQ(b->clientOffsetY, 20);
  EXPECT_EQ(b->borderWidth, 8u);
  // The border counts both sides: 4 on the left leaves 4 for the right, and 20 at the top leaves 4
  // for the bottom. Added to the picture this gives 160 + 8 = 168 and 120 + 24 = 144.
  EXPECT_EQ(b->borderHeight, 24u);
  EXPECT_EQ(b->windowWidth, 168u);
  EXPECT_EQ(b->windowHeight, 144u);
  EXPECT_EQ(b->screenX, 100);
  EXPECT_EQ(b->screenY, 90);
  // Until a scale is set, the shown size is the size of the picture.
  EXPECT_EQ(b->destWidth, 160u);
  EXPECT_EQ(b->screenWidth, 1024u);
  EXPECT_EQ(b->screenBits, 32u);
  DisplayBufferClose(b);
}

// The primary and overlay styles carry BufferDirect and the offscreen ones do not. Exactly one of
// the three kind fields is set for each style.
TEST_F(DisplayOpen, EveryVideoStyle) {
  struct Case {
    uint32_t style;
    uint32_t flags;
    uint32_t overlay, offscreen, primary;
  } cases[] = {
      {BlitPrimary, Xrgb32 | BufferDirect, 0, 0, 1},
      {BlitOverlayYV12, YV12 | BufferDirect, 1, 0, 0},
      {BlitOverlayYUY2, YUY2 | BufferDirect, 1, 0, 0},
      {BlitOverlayUYVY, UYVY | BufferDirect, 1, 0, 0},
      {BlitOffscreenYV12, YV12, 0, 1, 0},
      {BlitOffscreenYUY2, YUY2, 0, 1, 0},
      {BlitOffscreenUYVY, UYVY, 0, 1, 0},
      {BlitOffscreenVideoRgb, Xrgb32, 0, 1, 0},
      {BlitOffscreenSystemRgb, Xrgb32, 0, 1, 0},
  };
  for (const Case& c : cases) {
    DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, c.style);
    ASSERT_NE(b, nullptr) << c.style << " " << DisplayBufferGetError();
    // The dirty mark is masked out because a newly opened buffer carries it whatever its style.
    EXPECT_EQ(b->flags & ~BufferDirty, c.flags) << c.style;
    EXPECT_EQ(b->isOverlay, c.overlay) << c.style;
    EXPECT_EQ(b->isOffscreen, c.offscreen) << c.style;
    EXPECT_EQ(b->isPrimary, c.primary) << c.style;
    EXPECT_EQ(b->ownsDirectDraw, 1u);
    EXPECT_EQ(b->style, c.style);
    EXPECT_STREQ(DisplayBufferStyleName(b), DisplayStyleName(c.style));
    // The primary is left out because it is the visible screen, not a surface made for this
    // buffer.
    if (!c.primary) {
      // New surfaces are cleared to black in their format.
      const FakeSurface* s = static_cast<const FakeSurface*>(b->surface);
      const uint32_t format = c.flags & BufferFormatMask;
      // The first byte depends on the order of the samples: YV12 starts with luma, cleared to 16,
      // and UYVY with a chroma sample, cleared to 128. YUY2 starts with luma too, but is cleared
      // to 0 like RGB.
      const uint8_t first = format == YV12 ? 16 : format == UYVY ? 128 : 0;
      EXPECT_EQ(s->bytes[0], first) << c.style;
      // Clearing a surface locks it, so a count of 0 shows that the lock was given back.
      EXPECT_EQ(s->locks, 0) << c.style;
    }
    DisplayBufferClose(b);
    EXPECT_EQ(State().connections, 0u) << c.style;
    EXPECT_TRUE(script.surfaces.empty()) << c.style;
  }
}

TEST_F(DisplayOpen, FailuresTellWhyAndGiveEverythingBack) {
  struct Case {
    const char* what;
    uint32_t bits;
    bool video;
    // The three masks stand in the order red, green, blue. The odd layouts exchange red and blue,
    // which matches neither 16-bit format although the depth is supported.
    SurfaceFormat primary;
    // The style and the requested stretch bits share one word. The primary case with a stretch
    // uses a supported 565 screen, so the stretch alone makes it fail.
    uint32_t styleWord;
    const char* error;
  } cases[] = {
      {"automatic, 8 bits", 8, true, {0, 8, 0, 0, 0, 0}, 0, "256 color mode not supported."},
      {"primary with a stretch",
       16,
       true,
       {0, 16, 0xF800, 0x7E0, 0x1F, 0},
       BlitPrimary | StretchWidthMultiple,
       "No capable blitting style available."},
      {"primary, 8 bits",
       8,
       true,
       {0, 8, 0, 0, 0, 0},
       BlitPrimary,
       "256 color mode not supported."},
      {"primary, odd layout",
       16,
       true,
       {0, 16, 0x1F, 0x7E0, 0xF800, 0},
       BlitPrimary,
       "Video mode not supported."},
      {"RGB surface, odd layout",
       16,
       true,
       {0, 16, 0x1F, 0x7E0, 0xF800, 0},
       BlitOffscreenVideoRgb,
       "Video mode not supported."},
      {"style 11",
       32,
       true,
       {0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
       11,
       "No capable blitting style available."},
      {"overlay stretch without overlay caps",
       32,
       true,
       {0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
       BlitOverlayYUY2 | StretchHeightUp,
       "No capable blitting style available."},
      {"no video surfaces",
       32,
       false,
       {0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
       BlitOffscreenYUY2,
       "DirectDraw is not available"},
  };
  for (const Case& c : cases) {
    // Starting over for each case keeps its settings from reaching the next one.
    UseScript();
    script.bits = c.bits;
    script.videoAvailable = c.video;
    script.primaryFormat = c.primary;
    EXPECT_EQ(DisplayBufferOpen(window, 64, 48, c.styleWord), nullptr) << c.what;
    EXPECT_STREQ(DisplayBufferGetError(), c.error) << c.what;
    // A failed open returns no buffer to close, so it must itself release the connection, the mode
    // reference and the surfaces it had taken.
    EXPECT_EQ(State().connections, 0u) << c.what;
    EXPECT_EQ(State().modeReferences, 0u) << c.what;
    EXPECT_TRUE(script.surfaces.empty()) << c.what;
  }
  EXPECT_EQ(DisplayBufferOpen(window, 0, 48, 0), nullptr);
  // The last case left video surfaces unavailable, yet style word 0 opens, because the automatic
  // style uses a DIB section. Success also empties the error text of the failure before it.
  DisplayBuffer* b = DisplayBufferOpen(window, 64, 48, 0);
  EXPECT_STREQ(DisplayBufferGetError(), "");
  DisplayBufferClose(b);
}

TEST_F(DisplayOpen, StretchRequestsAgainstTheStyleSets) {
  // The overlay can stretch its width freely but its height only by whole numbers, so the allowed
  // set has StretchWidthUp and no StretchHeightUp.
  script.overlayCaps = kCapStretchX | kCapStretchYInteger;
  script.blitCaps = 0xFF;
  DisplayBuffer* o = DisplayBufferOpen(window, 320, 240, BlitOverlayYV12 | StretchWidthUp);
  ASSERT_NE(o, nullptr) << DisplayBufferGetError();
  EXPECT_EQ(o->allowedStretch, StretchWidthMultiple | StretchWidthUp | StretchHeightMultiple);
  EXPECT_EQ(o->flags & BufferStretched, 0u);  // the overlay hardware scales; nothing is copied
  // 800 / 320 = 2.5 is accepted for the width, and 480 is twice 240, a whole multiple as the
  // height requires.
  EXPECT_EQ(DisplayBufferSetScale(o, 800, 480), 1);
  EXPECT_EQ(o->destWidth, 800u);
  EXPECT_EQ(o->destHeight, 480u);
  // Shrinking is refused and that direction keeps its size; the window follows the shown size.
  EXPECT_EQ(DisplayBufferSetScale(o, 320, 720), 1);
  // Both directions are refused: 160 would shrink the width, and 500 is no multiple of 240. The
  // size set just before therefore stays.
  EXPECT_EQ(DisplayBufferSetScale(o, 160, 500), 0);
  EXPECT_EQ(o->destWidth, 320u);
  EXPECT_EQ(o->destHeight, 720u);
  // The window is the shown size plus the border: 320 + 8 and 720 + 24.
  EXPECT_EQ(o->windowWidth, 328u);
  EXPECT_EQ(o->windowHeight, 744u);
  DisplayBufferClose(o);
  DisplayBuffer* s = DisplayBufferOpen(window, 320, 240, BlitOffscreenYUY2 | StretchWidthDown);
  ASSERT_NE(s, nullptr);
  // Offscreen surfaces and DIB sections reach the screen by a copy that does the scaling, so a
  // stretch request marks them as BufferStretched, unlike the overlay.
  EXPECT_EQ(s->flags & ~BufferDirty, YUY2 | BufferStretched);
  EXPECT_EQ(DisplayBufferSetScale(s, 0, 0), 1);  // the screen's size
  EXPECT_EQ(s->destWidth, 1024u);
  EXPECT_EQ(s->destHeight, 768u);
  DisplayBufferClose(s);
  DisplayBuffer* d = DisplayBufferOpen(window, 320, 240, BlitDibSection | StretchWidthUp);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->flags & ~BufferDirty, Xrgb32 | BufferStretched);
  DisplayBufferClose(d);
}

}  // namespace
}  // namespace zelk::display::test
