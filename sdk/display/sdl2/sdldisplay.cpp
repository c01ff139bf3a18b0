// The Linux display back end on SDL2. Every style keeps its number, name and meaning as closely
// as SDL allows; what differs from the Windows services:
// - The window is an SDL_Window*. Everything is drawn into the window's surface
//   (SDL_GetWindowSurface, MIT-SHM on X with SDL_HINT_FRAMEBUFFER_ACCELERATION "0", which this
//   back end sets before the surface is made) and shown with SDL_UpdateWindowSurfaceRects, so a
//   blit of a few rectangles sends only those rectangles to the X server.
// - 2 (DIB section): a system-memory SDL surface in the window's layout, copied with nearest
//   scaling (SDL_BlitScaled) as StretchBlt with COLORONCOLOR does.
// - 1 (primary): the window's surface itself; its (0, 0) is the client origin, not the screen's,
//   and unlocking shows the picture's area. The X server draws the cursor, so it is never hidden.
// - 3-5 (overlays) and 6-8 (off-screen YUV): streaming YV12 / YUY2 / UYVY textures of SDL's
//   software renderer (BT.601 matrix pinned), sized up to even numbers so that the chroma lines
//   are the conversion's pitch / 2. An overlay is drawn over the window at every unlock (its
//   "show"), so BufferDirect holds: nothing needs copying. There is no colour key.
// - 9 (RGB video surface): a streaming texture in the window's layout; 10 (system surface): an SDL
//   surface in the window's layout.
// - Stretching: the renderer and SDL_BlitScaled scale by any factor, so overlay and blit sets
//   have all eight bits. Surfaces are never lost.
// - Display modes: the modes SDL reports for the window's display; a change is full screen in
//   the exact mode (same size and bits per pixel), the restore leaves full screen.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "sdk/display/displaybackends.h"

namespace zelk::display {
namespace {

struct SdlSurface {
  SurfaceKind kind;
  uint32_t fourCC;
  SDL_Texture* texture;  // overlays, off-screen YUV and RGB video surfaces
  SDL_Surface* memory;   // the RGB system surface
  uint32_t width, height;
};

struct SdlState {
  SDL_Window* window;  // of the connection
  SDL_Renderer* renderer;
  bool fullscreen;  // the connection switched to full screen
  int cursorCount;  // display count of the emulated ShowCursor
};
SdlState g_sdl;
char g_primary;  // the primary's handle: the window's surface of the connection's window

SDL_Window* Win(void* w) {
  return static_cast<SDL_Window*>(w);
}

SDL_Surface* WindowSurface(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return window ? SDL_GetWindowSurface(window) : nullptr;
}

SDL_Rect RectOf(const Box& b) {
  return SDL_Rect{b.left, b.top, b.right - b.left, b.bottom - b.top};
}

// A screen box in the window's client coordinates.
SDL_Rect ClientRect(SDL_Window* window, const Box& b) {
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  return SDL_Rect{b.left - x, b.top - y, b.right - b.left, b.bottom - b.top};
}

int MeasureWindow(void* w, WindowMetrics* m) {
  SDL_Window* window = Win(w);
  if (!window) return 0;
  int x = 0, y = 0, width = 0, height = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &width, &height);
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  const Uint32 flags = SDL_GetWindowFlags(window);
  *m = WindowMetrics{x - left,
                     y - top,
                     width + left + right,
                     height + top + bottom,
                     x,
                     y,
                     width,
                     height,
                     (flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_HIDDEN),
                     (flags & SDL_WINDOW_MINIMIZED) != 0};
  return 1;
}

void ScreenSize(void* w, uint32_t* width, uint32_t* height) {
  SDL_DisplayMode mode{};
  const int index = w ? SDL_GetWindowDisplayIndex(Win(w)) : 0;
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0) mode.w = mode.h = 0;
  *width = uint32_t(mode.w);
  *height = uint32_t(mode.h);
}

uint32_t ScreenBits(void* w) {
  const Uint32 format = w ? SDL_GetWindowPixelFormat(Win(w)) : Uint32(SDL_PIXELFORMAT_UNKNOWN);
  return format == SDL_PIXELFORMAT_UNKNOWN ? 0 : SDL_BYTESPERPIXEL(format) * 8u;
}

int ChangeMode(void* w, uint32_t width, uint32_t height, uint32_t bits) {
  SDL_Window* window = Win(w);
  if (!window) return 0;
  const int display = SDL_GetWindowDisplayIndex(window);
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    if (uint32_t(mode.w) != width || uint32_t(mode.h) != height) continue;
    if (bits && SDL_BYTESPERPIXEL(mode.format) * 8u != bits) continue;
    if (SDL_SetWindowDisplayMode(window, &mode) != 0) return 0;
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
  }
  return 0;
}

void RestoreMode(void* w) {
  if (w) SDL_SetWindowFullscreen(Win(w), 0);
}

int Screen16Is565(void* w) {
  return w && SDL_GetWindowPixelFormat(Win(w)) == SDL_PIXELFORMAT_RGB565;
}

void* CreateDib(void* w, uint32_t width, uint32_t height, uint32_t bytes, const uint32_t masks[3],
                int32_t pitch, uint8_t** bits) {
  if (!WindowSurface(Win(w))) return nullptr;
  const size_t size = size_t(pitch) * height;
  auto* pixels = static_cast<uint8_t*>(std::aligned_alloc(32, (size + 31) & ~size_t(31)));
  if (!pixels) return nullptr;
  std::memset(pixels, 0, size);
  SDL_Surface* s = SDL_CreateRGBSurfaceFrom(pixels, int(width), int(height), int(bytes * 8), pitch,
                                            masks[0], masks[1], masks[2], 0);
  if (!s) {
    std::free(pixels);
    return nullptr;
  }
  *bits = pixels;
  return s;
}

void ReleaseDib(void* dib) {
  auto* s = static_cast<SDL_Surface*>(dib);
  void* pixels = s->pixels;
  SDL_FreeSurface(s);
  std::free(pixels);
}

void ScaledCopy(SDL_Surface* from, const Box& src, SDL_Surface* to, SDL_Rect dst) {
  SDL_Rect s = RectOf(src);
  if (s.w == dst.w && s.h == dst.h)
    SDL_BlitSurface(from, &s, to, &dst);
  else
    SDL_BlitScaled(from, &s, to, &dst);
}

void BlitDib(void* dib, void* w, const Box& src, const Box& dst) {
  SDL_Surface* target = WindowSurface(Win(w));
  if (target) ScaledCopy(static_cast<SDL_Surface*>(dib), src, target, RectOf(dst));
}

int Connect(void* w, int) {
  SDL_Window* window = Win(w);
  if (!window || !WindowSurface(window)) return 0;
  g_sdl.window = window;
  g_sdl.fullscreen = false;
  return 1;
}

int CreatePrimary() {
  return WindowSurface(g_sdl.window) != nullptr;
}

void Disconnect() {
  if (g_sdl.renderer) SDL_DestroyRenderer(g_sdl.renderer);
  if (g_sdl.fullscreen) SDL_SetWindowFullscreen(g_sdl.window, 0);
  g_sdl = SdlState{};
}

int SetExclusiveMode(uint32_t width, uint32_t height, uint32_t bits) {
  if (!ChangeMode(g_sdl.window, width, height, bits)) return 0;
  g_sdl.fullscreen = true;
  return 1;
}

void Capabilities(uint32_t* overlayCaps, uint32_t* blitCaps) {
  *overlayCaps = *blitCaps = kCapStretchX | kCapShrinkX | kCapStretchY | kCapShrinkY;
}

void* Primary() {
  return &g_primary;
}

void PrimaryOrigin(void* w, int32_t* x, int32_t* y) {
  int px = 0, py = 0;
  SDL_GetWindowPosition(Win(w), &px, &py);
  *x = px;
  *y = py;
}

SDL_Renderer* Renderer() {
  if (!g_sdl.renderer && WindowSurface(g_sdl.window)) {
    SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_BT601);
    g_sdl.renderer = SDL_CreateRenderer(g_sdl.window, -1, SDL_RENDERER_SOFTWARE);
  }
  return g_sdl.renderer;
}

Uint32 SdlFormatOf(uint32_t fourCC) {
  if (fourCC == kFourCCYV12) return SDL_PIXELFORMAT_YV12;
  if (fourCC == kFourCCYUY2) return SDL_PIXELFORMAT_YUY2;
  if (fourCC == kFourCCUYVY) return SDL_PIXELFORMAT_UYVY;
  return SDL_GetWindowPixelFormat(g_sdl.window);
}

void* CreateSurface(void*, SurfaceKind kind, uint32_t fourCC, uint32_t width, uint32_t height) {
  auto* s = new (std::nothrow) SdlSurface{kind, fourCC, nullptr, nullptr, width, height};
  if (!s) return nullptr;
  if (kind == SurfaceKind::kOffscreenSystem) {
    s->memory = SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 0, SdlFormatOf(0));
  } else if (SDL_Renderer* r = Renderer()) {
    // YUV textures get even sizes: their chroma lines are then exactly half the luma pitch.
    const int w = fourCC ? int((width + 1) & ~1u) : int(width);
    const int h = fourCC ? int((height + 1) & ~1u) : int(height);
    s->texture = SDL_CreateTexture(r, SdlFormatOf(fourCC), SDL_TEXTUREACCESS_STREAMING, w, h);
    if (s->texture) SDL_SetTextureScaleMode(s->texture, SDL_ScaleModeNearest);
  }
  if (!s->memory && !s->texture) {
    delete s;
    return nullptr;
  }
  return s;
}

void ReleaseSurface(void* surface) {
  auto* s = static_cast<SdlSurface*>(surface);
  if (s->texture) SDL_DestroyTexture(s->texture);
  if (s->memory) SDL_FreeSurface(s->memory);
  delete s;
}

void SurfaceFormatOf(void* surface, SurfaceFormat* out) {
  *out = SurfaceFormat{};
  if (surface != &g_primary && static_cast<SdlSurface*>(surface)->fourCC) {
    out->fourCC = static_cast<SdlSurface*>(surface)->fourCC;
    return;
  }
  // Primary and RGB surfaces share the window's layout.
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  if (!SDL_PixelFormatEnumToMasks(SdlFormatOf(0), &bpp, &r, &g, &b, &a)) return;
  out->bitCount = SDL_BYTESPERPIXEL(SdlFormatOf(0)) * 8u;
  out->redMask = r, out->greenMask = g, out->blueMask = b, out->alphaMask = a;
}

LockResult LockSurfaceOf(SDL_Surface* s, Locked* out) {
  if (!s || SDL_LockSurface(s) != 0) return LockResult::kFailed;
  *out = Locked{static_cast<uint8_t*>(s->pixels), s->pitch, uint32_t(s->w), uint32_t(s->h)};
  return LockResult::kOk;
}

LockResult Lock(void* surface, Locked* out) {
  if (surface == &g_primary) return LockSurfaceOf(WindowSurface(g_sdl.window), out);
  auto* s = static_cast<SdlSurface*>(surface);
  if (s->memory) return LockSurfaceOf(s->memory, out);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(s->texture, nullptr, &pixels, &pitch) != 0) return LockResult::kFailed;
  *out = Locked{static_cast<uint8_t*>(pixels), pitch, s->width, s->height};
  return LockResult::kOk;
}

void Unlock(void* surface) {
  if (surface == &g_primary) {
    if (SDL_Surface* w = WindowSurface(g_sdl.window)) SDL_UnlockSurface(w);
    return;
  }
  auto* s = static_cast<SdlSurface*>(surface);
  if (s->memory)
    SDL_UnlockSurface(s->memory);
  else
    SDL_UnlockTexture(s->texture);
}

int Restore(void*) {
  return 1;
}

// The clipper is the window: the window's surface clips every copy to the client area.
void* CreateClipper(void* w) {
  return w;
}

void Copy(SdlSurface* s, SDL_Window* window, const Box& src, const Box& dst) {
  const SDL_Rect to = ClientRect(window, dst);
  if (s->memory) {
    if (SDL_Surface* target = WindowSurface(window)) ScaledCopy(s->memory, src, target, to);
    return;
  }
  const SDL_Rect from = RectOf(src);
  if (SDL_Renderer* r = Renderer()) SDL_RenderCopy(r, s->texture, &from, &to);
}

void BlitSurface(void* surface, void* clipper, const Box& src, const Box& dst) {
  Copy(static_cast<SdlSurface*>(surface), Win(clipper), src, dst);
}

void Present(void* w, const Box* dirty, uint32_t count) {
  SDL_Window* window = Win(w);
  if (g_sdl.renderer) SDL_RenderFlush(g_sdl.renderer);
  SDL_Rect rects[8];
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n < 8; ++i) rects[n++] = ClientRect(window, dirty[i]);
  if (n && WindowSurface(window)) SDL_UpdateWindowSurfaceRects(window, rects, int(n));
}

void UpdateOverlay(void* surface, void* w, const Box* src, const Box* dst, uint32_t) {
  if (!src || !w) return;  // hiding leaves what is on the window
  Copy(static_cast<SdlSurface*>(surface), Win(w), *src, *dst);
  Present(w, dst, 1);
}

int MousePresent() {
  return 1;
}

void CursorPosition(int32_t* x, int32_t* y) {
  int px = 0, py = 0;
  SDL_GetGlobalMouseState(&px, &py);
  *x = px;
  *y = py;
}

void CursorSize(uint32_t* width, uint32_t* height) {
  *width = *height = 32;
}

int ShowCursor(int show) {
  g_sdl.cursorCount += show ? 1 : -1;
  SDL_ShowCursor(g_sdl.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return g_sdl.cursorCount;
}

void* WindowCursor(void*) {
  return SDL_GetCursor();
}

constexpr DisplaySystem kSdl{
    .name = "sdl2",
    .measureWindow = MeasureWindow,
    .screenSize = ScreenSize,
    .screenBits = ScreenBits,
    .changeMode = ChangeMode,
    .restoreMode = RestoreMode,
    .screen16Is565 = Screen16Is565,
    .createDib = CreateDib,
    .releaseDib = ReleaseDib,
    .blitDib = BlitDib,
    .connect = Connect,
    .createPrimary = CreatePrimary,
    .disconnect = Disconnect,
    .setExclusiveMode = SetExclusiveMode,
    .capabilities = Capabilities,
    .primary = Primary,
    .primaryOrigin = PrimaryOrigin,
    .createSurface = CreateSurface,
    .releaseSurface = ReleaseSurface,
    .surfaceFormat = SurfaceFormatOf,
    .lock = Lock,
    .unlock = Unlock,
    .restore = Restore,
    .createClipper = CreateClipper,
    .releaseClipper = nullptr,
    .fillKey = nullptr,
    .blitSurface = BlitSurface,
    .updateOverlay = UpdateOverlay,
    .present = Present,
    .mousePresent = MousePresent,
    .cursorPosition = CursorPosition,
    .cursorSize = CursorSize,
    .showCursor = ShowCursor,
    .windowCursor = WindowCursor,
    .probeSoftwareCursor = nullptr,
};

}  // namespace

const DisplaySystem* SdlDisplaySystem() {
  return &kSdl;
}

}  // namespace zelk::display
