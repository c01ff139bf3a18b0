// Opening and closing a display buffer: the DIB section style on the screen's depth, or one
// video-surface style through the connection, with every reference given back on failure.
#include <cstdlib>
#include <cstring>

#include "sdk/display/displaymode.h"
#include "sdk/display/displayrules.h"
#include "sdk/display/zelkbuf.h"

namespace zelk::display {
namespace {

constexpr const char* kNoDib256 = "256 color mode not supported.";
constexpr const char* kNoDib = "Unable to create DIBSection.";
constexpr const char* kBadMode = "Video mode not supported.";
constexpr const char* kNoStyle = "No capable blitting style available.";
constexpr const char* kNoDirectDraw = "DirectDraw is not available";
constexpr const char* kNoMemory = "Out of memory.";

// What an open has built so far, moved into the record at the end.
struct Opening {
  uint32_t style = 0;
  uint32_t flags = 0;
  uint32_t allowedStretch = 0;
  // Set only for references this open took itself; GiveBack releases no others.
  bool ownsDirectDraw = false, ownsDisplayMode = false;
  bool isOverlay = false, isOffscreen = false, isPrimary = false, hideCursor = false;
  void* surface = nullptr;
  void* clipper = nullptr;
  void* dib = nullptr;
  uint8_t* dibBits = nullptr;
  int32_t dibPitch = 0;
  uint32_t dibBytesPerPixel = 0;
  // Stays null when a style is refused without a specific reason; OpenVideo then picks the text.
  const char* error = nullptr;
};

void GiveBack(Opening& o) {
  if (o.ownsDirectDraw) DirectDrawRelease();
  if (o.ownsDisplayMode) DisplayModeRelease();
  // Cleared so that a second call cannot release the same reference twice.
  o.ownsDirectDraw = o.ownsDisplayMode = false;
}

// Frees what the open built, the references last.
void Undo(Opening& o) {
  const DisplaySystem& video = *VideoSystem();
  // The primary surface comes from the system and is not created by the open, so it is never
  // released here. An overlay gets null boxes before its surface goes.
  if (o.surface && !o.isPrimary) {
    if (o.isOverlay) video.updateOverlay(o.surface, nullptr, nullptr, nullptr, 0);
    video.releaseSurface(o.surface);
  }
  if (o.clipper && video.releaseClipper) video.releaseClipper(o.clipper);
  if (o.dib) DibSystem()->releaseDib(o.dib);
  o.surface = o.clipper = o.dib = nullptr;
  GiveBack(o);
}

// Success is read from the connection count: it must have grown, for instance from 1 to 2, for
// this open to owe a release.
bool TakeDirectDraw(void* window, int exclusive) {
  const uint32_t before = State().connections;
  DirectDrawAcquire(exclusive, window);
  return State().connections > before;
}

// Tries the display mode reference first, since it fills the need without DirectDraw, and takes a
// connection only when that fails. A failure here leaves whatever was taken in o, for Undo to give
// back.
bool OpenDib(void* window, uint32_t width, uint32_t height, uint32_t requested, bool apply,
             Opening& o) {
  const DisplaySystem& sys = *DibSystem();
  o.ownsDisplayMode = DisplayModeAcquire(window, apply) != 0;
  if (!o.ownsDisplayMode) {
    o.ownsDirectDraw = TakeDirectDraw(window, 0);
    // Without a connection or a known depth there is nothing to size the DIB by, so the display
    // mode is tried once more.
    if (State().connections == 0 || State().bitsPerPixel == 0)
      o.ownsDisplayMode = DisplayModeAcquire(window, apply) != 0;
  }
  const uint32_t bytes = State().bytesPerPixel;
  // Refuses depths below 16 bits and also a depth still unknown, which would otherwise divide by
  // zero below.
  if (bytes < 2) {
    o.error = kNoDib256;
    return false;
  }
  // Lines padded to 32 bytes; the pitch of such a line is already a multiple of 4.
  const uint32_t paddedWidth = ((bytes * width + 31) & ~31u) / bytes;
  uint32_t masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  uint32_t format = bytes == 3 ? Rgb24 : Xrgb32;
  if (bytes == 2) {
    // Without the query the screen is taken as 555. The masks and the format must agree, since the
    // DIB is created from the first and the buffer's flags carry the second.
    const bool is565 = sys.screen16Is565 && sys.screen16Is565(window);
    masks[0] = is565 ? 0xF800 : 0x7C00;
    masks[1] = is565 ? 0x07E0 : 0x03E0;
    masks[2] = 0x001F;
    format = is565 ? Rgb565 : Xrgb1555;
  }
  // For 101 pixels of 3 bytes, 303 bytes are padded to 320, which holds 106 whole pixels; their
  // 318 bytes round up to a pitch of 320.
  o.dibPitch = int32_t((paddedWidth * bytes + 3) & ~3u);
  o.dibBytesPerPixel = bytes;
  o.dib = sys.createDib
              ? sys.createDib(window, paddedWidth, height, bytes, masks, o.dibPitch, &o.dibBits)
              : nullptr;
  if (!o.dib) {
    o.error = kNoDib;
    return false;
  }
  o.flags = format | (requested ? BufferStretched : 0);
  o.allowedStretch = StretchAll;
  return true;
}

// Locks a new surface once and fills it with black.
bool ClearNew(void* surface, uint32_t width, uint32_t height, uint32_t format) {
  const DisplaySystem& sys = *VideoSystem();
  Locked l{};
  // No restore is tried: a surface that cannot be locked right after its creation makes the open
  // fail.
  if (sys.lock(surface, &l) != LockResult::kOk) return false;
  ClearToBlack(l.memory, l.pitch, width, height, format);
  sys.unlock(surface);
  return true;
}

// The default also catches RGB styles, so OpenSurface must test for those before it asks.
uint32_t FourCCOfStyle(uint32_t style) {
  switch (style) {
    case BlitOverlayYV12:
    case BlitOffscreenYV12:
      return kFourCCYV12;
    case BlitOverlayYUY2:
    case BlitOffscreenYUY2:
      return kFourCCYUY2;
    default:
      return kFourCCUYVY;
  }
}

// The primary surface cannot stretch, so a stretch request is refused and allowedStretch stays 0.
bool OpenPrimary(void* window, uint32_t requested, Opening& o) {
  const DisplaySystem& sys = *VideoSystem();
  if (requested) return false;
  void* primary = sys.primary();
  Locked l{};
  const LockResult r = sys.lock(primary, &l);
  // The lock is only a test. A lost surface passes, because DisplayBufferLock can restore it
  // later, but only a lock that succeeded is undone.
  if (r == LockResult::kFailed) return false;
  if (r == LockResult::kOk) sys.unlock(primary);
  SurfaceFormat f{};
  sys.surfaceFormat(primary, &f);
  const int32_t format = PixelFormatOf(f);
  // A palette format fails without a text of its own, unlike an unknown one, which is a negative
  // value.
  if (format == Pal332) return false;
  if (format < 0) {
    o.error = kBadMode;
    return false;
  }
  o.flags = uint32_t(format) | BufferDirect;
  o.isPrimary = true;
  o.surface = primary;
  o.hideCursor =
      SoftwareCursorTest(primary, sys.windowCursor ? sys.windowCursor(window) : nullptr) != 0;
  return true;
}

// Relies on the numeric order of the styles: overlays come first, up to BlitOverlayUYVY, and RGB
// surfaces start at BlitOffscreenVideoRgb.
bool OpenSurface(void* window, uint32_t width, uint32_t height, uint32_t requested, Opening& o) {
  const DisplaySystem& sys = *VideoSystem();
  const uint32_t style = o.style;
  const bool overlay = style <= BlitOverlayUYVY;
  const uint32_t allowed = overlay ? State().overlayStretch : State().blitStretch;
  if (requested & ~allowed) return false;
  const bool rgb = style >= BlitOffscreenVideoRgb;
  const SurfaceKind kind = overlay                           ? SurfaceKind::kOverlay
                           : style == BlitOffscreenSystemRgb ? SurfaceKind::kOffscreenSystem
                                                             : SurfaceKind::kOffscreenVideo;
  // Stored in o at once, so that Undo releases the surface if a later check fails.
  o.surface = sys.createSurface(window, kind, rgb ? 0 : FourCCOfStyle(style), width, height);
  if (!o.surface) return false;
  SurfaceFormat f{};
  if (rgb) {
    sys.surfaceFormat(o.surface, &f);
  } else {
    // For YUV the format follows from the style; only an RGB surface is asked for its own.
    f.fourCC = FourCCOfStyle(style);
  }
  const int32_t format = PixelFormatOf(f);
  if (format == Pal332) return false;
  if (format < 0) {
    o.error = kBadMode;
    return false;
  }
  if (!ClearNew(o.surface, width, height, uint32_t(format))) return false;
  o.flags = uint32_t(format);
  o.allowedStretch = allowed;
  if (overlay) {
    o.flags |= BufferDirect;
    // Set only after the checks passed, so Undo releases a refused overlay without an overlay
    // update.
    o.isOverlay = true;
  } else {
    o.flags |= requested ? BufferStretched : 0;
    o.isOffscreen = true;
  }
  return true;
}

bool OpenVideo(void* window, uint32_t width, uint32_t height, uint32_t requested, bool apply,
               Opening& o) {
  o.ownsDirectDraw = TakeDirectDraw(window, apply);
  // Tests the shared count and not ownsDirectDraw: a connection that already exists is enough to
  // go on.
  if (State().connections == 0) {
    o.error = kNoDirectDraw;
    return false;
  }
  bool ok = false;
  if (o.style == BlitPrimary)
    ok = OpenPrimary(window, requested, o);
  else if (o.style >= BlitOverlayYV12 && o.style <= BlitOffscreenSystemRgb)
    ok = OpenSurface(window, width, height, requested, o);
  if (!ok && !o.error) o.error = State().bitsPerPixel <= 8 ? kNoDib256 : kNoStyle;
  return ok;
}

}  // namespace
}  // namespace zelk::display

using namespace zelk::display;

// Builds everything in an Opening first and moves it into the record once nothing can fail any
// more, so each failure needs just one Undo. The caller ends a successful open with
// DisplayBufferClose.
extern "C" DisplayBuffer* DisplayBufferOpen(DisplayWindow window, uint32_t width, uint32_t height,
                                            uint32_t styleWord) {
  SetDisplayError("");
  if (width == 0 || height == 0) return nullptr;
  Opening o;
  o.style = styleWord & DisplayStyleMask;
  if (o.style == BlitAutomatic) o.style = BlitDibSection;
  const uint32_t requested = styleWord & StretchAll;
  const bool apply = (styleWord & DisplayChangeMode) != 0;
  const bool dib = o.style == BlitDibSection;
  const bool ok = dib ? OpenDib(window, width, height, requested, apply, o)
                      : OpenVideo(window, width, height, requested, apply, o);
  if (!ok) {
    SetDisplayError(o.error);
    Undo(o);
    return nullptr;
  }
  const DisplaySystem& video = *VideoSystem();
  // Optional: the open goes on if no clipper is made.
  if (!dib && video.createClipper) o.clipper = video.createClipper(window);
  // Zeroed memory matters: memory, lockedSurface and overlayShown are not set below and must start
  // as null or 0.
  auto* b = static_cast<DisplayBuffer*>(std::calloc(1, sizeof(DisplayBuffer)));
  if (!b) {
    SetDisplayError(kNoMemory);
    Undo(o);
    return nullptr;
  }
  b->width = width;
  b->height = height;
  b->flags = o.flags;
  b->screenWidth = State().screenWidth;
  b->screenHeight = State().screenHeight;
  b->screenBits = State().bitsPerPixel;
  b->allowedStretch = o.allowedStretch;
  b->surface = o.surface;
  b->clipper = o.clipper;
  b->window = window;
  b->isOverlay = o.isOverlay;
  b->isOffscreen = o.isOffscreen;
  b->isPrimary = o.isPrimary;
  b->hideCursor = o.hideCursor;
  b->style = o.style;
  b->ownsDirectDraw = o.ownsDirectDraw;
  b->ownsDisplayMode = o.ownsDisplayMode;
  b->dibBitmap = o.dib;
  b->dibBits = o.dibBits;
  b->dibPitch = o.dibPitch;
  b->dibBytesPerPixel = o.dibBytesPerPixel;
  WindowMetrics m{};
  const DisplaySystem& sys = SystemOf(b);
  if (sys.measureWindow && sys.measureWindow(window, &m)) {
    // The frame around the client area: a 656 × 519 window with a 640 × 480 client gives borders
    // of 16 and 39. SetScale and FitPosition depend on these values.
    b->clientOffsetX = m.clientLeft - m.windowLeft;
    b->clientOffsetY = m.clientTop - m.windowTop;
    b->borderWidth = uint32_t(m.windowWidth - m.clientWidth);
    b->borderHeight = uint32_t(m.windowHeight - m.clientHeight);
  }
  b->windowWidth = b->borderWidth + width;
  b->windowHeight = b->borderHeight + height;
  CurrentBuffer() = b;
  // Runs before SetScale has set a destination size; an overlay is not shown by it, because
  // overlayShown is still 0.
  DisplayBufferSetOffset(b, 0, 0);
  DisplayBufferSetScale(b, width, height);
  return b;
}

extern "C" void DisplayBufferClose(DisplayBuffer* b) {
  if (!b) return;
  // A buffer closed while locked is unlocked first, which also brings the cursor back before the
  // surface is released.
  if (b->memory) DisplayBufferUnlock(b);
  // Refills an Opening from the record so that closing frees things in the same order as a failed
  // open.
  Opening o;
  o.surface = b->surface;
  o.isPrimary = b->isPrimary != 0;
  o.isOverlay = b->isOverlay != 0;
  o.clipper = b->clipper;
  o.dib = b->dibBitmap;
  o.ownsDirectDraw = b->ownsDirectDraw != 0;
  o.ownsDisplayMode = b->ownsDisplayMode != 0;
  Undo(o);
  // A newer buffer stays current when an older one is closed.
  if (CurrentBuffer() == b) CurrentBuffer() = nullptr;
  std::memset(b, 0, sizeof *b);
  std::free(b);
}
