// Locking, copying to the window, positioning and scaling an open display buffer.
#include "sdk/display/zelkbuf.h"

#include "sdk/display/displaymode.h"
#include "sdk/display/displayrules.h"

namespace zelk::display {

// When the window is hidden or cannot be measured, or ClipOverlay refuses, the system gets null
// boxes instead of a place. overlayShown stays set then, so a later call with show false can bring
// the overlay back, while one never shown stays hidden.
void UpdateOverlay(DisplayBuffer* b, bool show) {
  if (!b->isOverlay) return;
  const DisplaySystem& sys = *VideoSystem();
  WindowMetrics m{};
  const bool visible = sys.measureWindow && sys.measureWindow(b->window, &m) && m.visible;
  Box src{0, 0, int32_t(b->width), int32_t(b->height)};
  Box dst{b->screenX, b->screenY, b->screenX + int32_t(b->destWidth),
          b->screenY + int32_t(b->destHeight)};
  if (visible && ClipOverlay(&src, &dst, b->screenWidth, b->screenHeight) &&
      (show || b->overlayShown)) {
    if (show) b->overlayShown = 1;
    sys.updateOverlay(b->surface, b->window, &src, &dst, State().colourKey);
    return;
  }
  sys.updateOverlay(b->surface, b->window, nullptr, nullptr, State().colourKey);
}

namespace {

// Hands the collected destination boxes to systems that show copies in batches.
struct Presenter {
  Presenter(const DisplaySystem& s, void* w) : sys(s), window(w) {}
  const DisplaySystem& sys;
  void* window;
  Box boxes[8] = {};
  uint32_t count = 0;
  void Add(const Box& box) {
    if (!sys.present) return;
    // The array holds 8 boxes, so 10 go out as 8 and then 2; the last ones need a Flush by the
    // user.
    if (count == 8) Flush();
    boxes[count++] = box;
  }
  void Flush() {
    if (count) sys.present(window, boxes, count);
    count = 0;
  }
};

}  // namespace
}  // namespace zelk::display

using namespace zelk::display;

// A DIB section hands out its bits without a lock. A surface refuses while the window is iconic or
// an earlier lock is still held.
extern "C" int DisplayBufferLock(DisplayBuffer* b) {
  if (!b) return 0;
  if (b->style == BlitDibSection) {
    b->memory = b->dibBits;
    b->pitch = b->dibPitch;
    return 1;
  }
  if (b->iconic || b->lockedSurface) return 0;
  const DisplaySystem& sys = *VideoSystem();
  // The count is kept so that Unlock, or the failure path below, gives CursorShow back what was
  // taken here.
  b->cursorHideCount =
      b->hideCursor ? CursorHideIfOver(b->screenX, b->screenY, b->destWidth, b->destHeight) : 0;
  Locked l{};
  LockResult r = sys.lock(b->surface, &l);
  if (r != LockResult::kOk) {
    b->flags |= BufferDirty;
    // Only a lost surface gets a second try, after its restore.
    if (r == LockResult::kLost && sys.restore(b->surface)) r = sys.lock(b->surface, &l);
  }
  if (r == LockResult::kOk && b->isPrimary) {
    // The picture must lie inside the primary surface: a window partly off the screen is not
    // written into (the frame is then not shown).
    int32_t originX = 0, originY = 0;
    if (sys.primaryOrigin) sys.primaryOrigin(b->window, &originX, &originY);
    const int64_t x = int64_t(b->screenX) - originX, y = int64_t(b->screenY) - originY;
    if (x < 0 || y < 0 || x + b->width > l.width || y + b->height > l.height) {
      sys.unlock(b->surface);
      b->flags |= BufferDirty;
      r = LockResult::kFailed;
    } else {
      // Moves the pointer to the picture's first pixel: at x 100, y 50 with pitch 4096 and 4 bytes
      // per pixel it advances 204800 + 400 bytes.
      l.memory += y * l.pitch + x * State().bytesPerPixel;
    }
  }
  if (r != LockResult::kOk) {
    CursorShow(b->cursorHideCount);
    b->cursorHideCount = 0;
    return 0;
  }
  b->lockedSurface = b->surface;
  b->memory = l.memory;
  b->pitch = l.pitch;
  return 1;
}

// Also accepts a buffer that is not locked and still returns 1. The surface is unlocked before the
// cursor returns and the picture is presented, and an overlay first becomes visible here.
extern "C" int DisplayBufferUnlock(DisplayBuffer* b) {
  if (!b) return 0;
  if (b->style != BlitDibSection && b->lockedSurface) {
    const DisplaySystem& sys = *VideoSystem();
    sys.unlock(b->lockedSurface);
    b->lockedSurface = nullptr;
    CursorShow(b->cursorHideCount);
    b->cursorHideCount = 0;
    if (b->isPrimary && sys.present) {
      const Box picture{b->screenX, b->screenY, b->screenX + int32_t(b->width),
                        b->screenY + int32_t(b->height)};
      sys.present(b->window, &picture, 1);
    }
    UpdateOverlay(b, true);
  }
  b->memory = nullptr;
  b->pitch = 0;
  b->flags &= ~BufferDirty;
  return 1;
}

// Null rects means the whole picture, whatever count says. A primary buffer has nothing to copy,
// since Lock let the caller write straight to the screen.
extern "C" void DisplayBufferBlit(DisplayBuffer* b, const ZelkRect* rects, uint32_t count) {
  if (!b || (rects && count == 0) || b->isPrimary) return;
  const ZelkRect whole{0, 0, int32_t(b->width), int32_t(b->height)};
  if (!rects) rects = &whole, count = 1;
  const bool dib = b->style == BlitDibSection;
  const DisplaySystem& sys = SystemOf(b);
  Presenter presenter(sys, b->window);
  for (uint32_t i = 0; i < count; ++i) {
    ZelkRect r;
    if (!ClipToPicture(rects[i], b->width, b->height, &r)) continue;
    const Box src{r.x, r.y, r.x + r.width, r.y + r.height};
    const Box screen =
        ScaledBox(r, b->width, b->height, b->destWidth, b->destHeight, b->screenX, b->screenY);
    if (dib) {
      // The DIB copy takes a box relative to the client area, while the presenter gets the same
      // box in screen coordinates.
      sys.blitDib(
          b->dibBitmap, b->window, src,
          ScaledBox(r, b->width, b->height, b->destWidth, b->destHeight, b->offsetX, b->offsetY));
    } else if (b->isOverlay) {
      // No picture is copied for an overlay; its place on the screen is filled with the colour
      // key.
      if (sys.fillKey) sys.fillKey(b->clipper, screen, State().colourKey);
    } else {
      sys.blitSurface(b->surface, b->clipper, src, screen);
    }
    presenter.Add(screen);
  }
  presenter.Flush();
}

// Note the order: y comes before x. Both are offsets inside the client area. An iconic window
// keeps the old position and makes Lock refuse until a later call finds it restored.
extern "C" void DisplayBufferSetOffset(DisplayBuffer* b, int32_t y, int32_t x) {
  if (!b) return;
  const DisplaySystem& sys = SystemOf(b);
  WindowMetrics m{};
  if (sys.measureWindow) sys.measureWindow(b->window, &m);
  if (m.iconic) {
    b->iconic = 1;
    return;
  }
  b->iconic = 0;
  b->flags |= BufferDirty;
  b->screenX = m.clientLeft + x;
  b->screenY = m.clientTop + y;
  b->offsetX = x;
  b->offsetY = y;
  UpdateOverlay(b, false);
}

// A size of 0 means the screen's size. Each axis is checked on its own, so the width may change
// while the height is refused and the result is 0; a refused axis keeps its old size, and the
// window size is computed from what is kept.
extern "C" int DisplayBufferSetScale(DisplayBuffer* b, uint32_t destWidth, uint32_t destHeight) {
  if (!b) return 0;
  if (destWidth == 0) destWidth = b->screenWidth;
  if (destHeight == 0) destHeight = b->screenHeight;
  int ok = 1;
  const uint32_t widthClass = StretchClass(b->width, destWidth, false);
  if (destWidth && (widthClass & ~b->allowedStretch) == 0)
    b->destWidth = destWidth;
  else
    ok = 0;
  const uint32_t heightClass = StretchClass(b->height, destHeight, true);
  if (destHeight && (heightClass & ~b->allowedStretch) == 0)
    b->destHeight = destHeight;
  else
    ok = 0;
  b->windowWidth = b->destWidth + b->borderWidth;
  b->windowHeight = b->destHeight + b->borderHeight;
  return ok;
}

// Takes and returns window positions but clamps the client area, and only for a primary buffer.
// With offset 30, height 480 and screen height 768, y 400 becomes client 430, is pulled back to
// 288 and returns as 258. A picture larger than the screen starts at 0.
extern "C" void DisplayBufferFitPosition(int32_t* x, int32_t* y) {
  const DisplayBuffer* b = CurrentBuffer();
  if (!b || !x || !y) return;
  auto keepOnScreen = [&](int32_t client, uint32_t size, uint32_t screen) {
    if (!b->isPrimary) return client;
    if (int64_t(client) + size > int64_t(screen)) client = int32_t(int64_t(screen) - size);
    return client < 0 ? 0 : client;
  };
  const int32_t clientX = keepOnScreen(*x + b->clientOffsetX, b->width, b->screenWidth);
  *x = AlignClientX(clientX, b->screenBits / 8) - b->clientOffsetX;
  *y = keepOnScreen(*y + b->clientOffsetY, b->height, b->screenHeight) - b->clientOffsetY;
}

extern "C" int DisplayBufferClear(DisplayBuffer* b) {
  if (!DisplayBufferLock(b)) return 0;
  ClearToBlack(b->memory, b->pitch, b->width, b->height, b->flags & BufferFormatMask);
  DisplayBufferUnlock(b);
  return 1;
}

extern "C" int DisplayRequestMode(uint32_t optionValue) {
  RequestedMode mode{};
  if (!ModeOfOption(optionValue, &mode)) return 0;
  State().requested = mode;
  return 1;
}
