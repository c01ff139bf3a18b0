// The Windows back end of the video-surface styles: DirectDraw from DDRAW.DLL, loaded at run
// time (primary surface with a clipper, overlays, YUV and RGB off-screen surfaces), the display
// mode through the DirectDraw object, and the cursor through USER.
#include <windows.h>
// windows.h first
#include <ddraw.h>

#include <cstring>

#include "sdk/display/displaybackends.h"
#include "sdk/display/win32/winscreen.h"

namespace zelk::display {
namespace {

using CreateFn = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

// The module and create pointer stay for the life of the process once loaded, while object and
// primary last from Connect and CreatePrimary until Disconnect.
struct DirectDrawState {
  bool loadTried;
  HMODULE module;
  CreateFn create;
  IDirectDraw* object;
  IDirectDrawSurface* primary;
};
DirectDrawState g_dd;

// Clears the caller's own pointer, so a second release of the same variable does nothing.
template <typename T>
void Release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

IDirectDrawSurface* Surface(void* s) {
  return static_cast<IDirectDrawSurface*>(s);
}

RECT RectOf(const Box& b) {
  return RECT{b.left, b.top, b.right, b.bottom};
}

// Tries once per process; a failure is remembered too, and later calls return at once with module
// still null.
void Load() {
  if (g_dd.loadTried) return;
  g_dd.loadTried = true;
  // The error mode belongs to the whole process, so the earlier value goes back right after the
  // load.
  const UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA("DDRAW.DLL");
  SetErrorMode(previous);
  // Handles below 32 count as failure, which covers null as well.
  if (reinterpret_cast<uintptr_t>(module) < 32) return;
  g_dd.create = reinterpret_cast<CreateFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "DirectDrawCreate")));
  if (!g_dd.create) {
    FreeLibrary(module);
    return;
  }
  // Set last, so a non-null module implies a usable create pointer and Connect needs to test just
  // the module.
  g_dd.module = module;
}

// Must succeed before the functions that use g_dd.object without a check, such as CreatePrimary
// and Capabilities.
int Connect(void* window, int exclusive) {
  Load();
  if (!g_dd.module || g_dd.create(nullptr, &g_dd.object, nullptr) != DD_OK) return 0;
  // DirectDraw accepts the exclusive level only together with the full-screen flag.
  const DWORD level = exclusive ? DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN : DDSCL_NORMAL;
  if (g_dd.object->SetCooperativeLevel(static_cast<HWND>(window), level) != DD_OK) {
    // Dropping the object here leaves no half-connected state behind for the next attempt.
    Release(g_dd.object);
    return 0;
  }
  return 1;
}

// No size is given, because the primary surface takes its size and format from the current display
// mode. Any mode change therefore has to come before this call.
int CreatePrimary() {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  return g_dd.object->CreateSurface(&desc, &g_dd.primary, nullptr) == DD_OK;
}

// The surface goes before the object that created it. Releasing an object that held exclusive mode
// also brings back the desktop's display mode.
void Disconnect() {
  Release(g_dd.primary);
  Release(g_dd.object);
}

int SetExclusiveMode(uint32_t width, uint32_t height, uint32_t bits) {
  return g_dd.object->SetDisplayMode(width, height, bits) == DD_OK;
}

// Translates the driver's stretch and shrink bits into the library's own, separately for overlays
// and blits. A driver reporting just DDFXCAPS_OVERLAYSTRETCHX gives overlayCaps kCapStretchX and
// blitCaps 0. If the query fails, both stay 0.
void Capabilities(uint32_t* overlayCaps, uint32_t* blitCaps) {
  DDCAPS caps;
  std::memset(&caps, 0, sizeof caps);
  caps.dwSize = sizeof caps;
  *overlayCaps = *blitCaps = 0;
  if (g_dd.object->GetCaps(&caps, nullptr) != DD_OK) return;
  const DWORD fx = caps.dwFXCaps;
  struct Bit {
    DWORD overlay, blit;
    uint32_t ours;
  } bits[] = {
      {DDFXCAPS_OVERLAYSTRETCHX, DDFXCAPS_BLTSTRETCHX, kCapStretchX},
      {DDFXCAPS_OVERLAYSTRETCHXN, DDFXCAPS_BLTSTRETCHXN, kCapStretchXInteger},
      {DDFXCAPS_OVERLAYSHRINKX, DDFXCAPS_BLTSHRINKX, kCapShrinkX},
      {DDFXCAPS_OVERLAYSHRINKXN, DDFXCAPS_BLTSHRINKXN, kCapShrinkXInteger},
      {DDFXCAPS_OVERLAYSTRETCHY, DDFXCAPS_BLTSTRETCHY, kCapStretchY},
      {DDFXCAPS_OVERLAYSTRETCHYN, DDFXCAPS_BLTSTRETCHYN, kCapStretchYInteger},
      {DDFXCAPS_OVERLAYSHRINKY, DDFXCAPS_BLTSHRINKY, kCapShrinkY},
      {DDFXCAPS_OVERLAYSHRINKYN, DDFXCAPS_BLTSHRINKYN, kCapShrinkYInteger},
  };
  for (const Bit& b : bits) {
    if (fx & b.overlay) *overlayCaps |= b.ours;
    if (fx & b.blit) *blitCaps |= b.ours;
  }
}

// Hands out the pointer without adding a reference; g_dd keeps ownership, and the pointer ends
// with Disconnect.
void* Primary() {
  return g_dd.primary;
}

// The primary covers the screen from its top left corner, so surface and screen coordinates agree
// without an offset.
void PrimaryOrigin(void*, int32_t* x, int32_t* y) {
  *x = *y = 0;
}

// The caller owns the result and gives it back through ReleaseSurface; null means DirectDraw
// refused the kind, size or format.
void* CreateSurface(void*, SurfaceKind kind, uint32_t fourCC, uint32_t width, uint32_t height) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  // Overlays must live in video memory because the display hardware reads them. Kinds other than
  // the two video-memory ones get a plain surface in system memory.
  desc.ddsCaps.dwCaps = kind == SurfaceKind::kOverlay ? DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY
                        : kind == SurfaceKind::kOffscreenVideo
                            ? DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY
                            : DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  // Without a fourCC no pixel format is requested, and DirectDraw gives the surface the format of
  // the primary.
  if (fourCC) {
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat.dwSize = 32;
    desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    desc.ddpfPixelFormat.dwFourCC = fourCC;
  }
  IDirectDrawSurface* s = nullptr;
  return g_dd.object->CreateSurface(&desc, &s, nullptr) == DD_OK ? s : nullptr;
}

void ReleaseSurface(void* s) {
  Surface(s)->Release();
}

// A fourCC surface reports its code alone, leaving bit count and masks at their defaults. The same
// defaults come back without a code when the query fails.
void SurfaceFormatOf(void* s, SurfaceFormat* out) {
  DDPIXELFORMAT f;
  std::memset(&f, 0, sizeof f);
  f.dwSize = sizeof f;
  *out = SurfaceFormat{};
  if (Surface(s)->GetPixelFormat(&f) != DD_OK) return;
  if (f.dwFlags & DDPF_FOURCC) {
    out->fourCC = f.dwFourCC;
    return;
  }
  out->bitCount = f.dwRGBBitCount;
  out->redMask = f.dwRBitMask;
  out->greenMask = f.dwGBitMask;
  out->blueMask = f.dwBBitMask;
  // The alpha mask field has a meaning only when the alpha flag is set.
  out->alphaMask = (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0;
}

// A lost surface gets its own result so that the caller can call Restore and lock again. out is
// written on success alone, and each success needs an Unlock.
LockResult Lock(void* s, Locked* out) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  // The null rectangle locks the whole surface, and DDLOCK_WAIT waits while a blit keeps it busy.
  const HRESULT r = Surface(s)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  if (r == DDERR_SURFACELOST) return LockResult::kLost;
  if (r != DD_OK) return LockResult::kFailed;
  *out = Locked{static_cast<uint8_t*>(desc.lpSurface), int32_t(desc.lPitch), desc.dwWidth,
                desc.dwHeight};
  return LockResult::kOk;
}

void Unlock(void* s) {
  Surface(s)->Unlock(nullptr);
}

// Gets the surface's memory back but not its pixels, which have to be drawn again.
int Restore(void* s) {
  return Surface(s)->Restore() == DD_OK;
}

void* CreateClipper(void* window) {
  IDirectDrawClipper* clipper = nullptr;
  if (g_dd.object->CreateClipper(0, &clipper, nullptr) != DD_OK) return nullptr;
  // Tied to the window, the clip list follows as the window moves or gets covered.
  clipper->SetHWnd(0, static_cast<HWND>(window));
  return clipper;
}

void ReleaseClipper(void* clipper) {
  static_cast<IDirectDrawClipper*>(clipper)->Release();
}

// Paints the area in which a keyed overlay will show. key is a raw pixel value in the primary's
// format, not a COLORREF.
void FillKey(void* clipper, const Box& dst, uint32_t key) {
  g_dd.primary->SetClipper(static_cast<IDirectDrawClipper*>(clipper));
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = key;
  RECT r = RectOf(dst);
  g_dd.primary->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  // The clipper is attached for one blit; left in place, it would also clip later blits to the
  // primary.
  g_dd.primary->SetClipper(nullptr);
}

// Copies to the primary, scaling when src and dst differ in size. As in FillKey, the clipper is
// detached afterwards.
void BlitSurface(void* s, void* clipper, const Box& src, const Box& dst) {
  g_dd.primary->SetClipper(static_cast<IDirectDrawClipper*>(clipper));
  RECT from = RectOf(src), to = RectOf(dst);
  g_dd.primary->Blt(&to, Surface(s), &from, DDBLT_WAIT, nullptr);
  g_dd.primary->SetClipper(nullptr);
}

// A null src hides the overlay, and dst and key are then not read.
void UpdateOverlay(void* s, void*, const Box* src, const Box* dst, uint32_t key) {
  if (!src) {
    Surface(s)->UpdateOverlay(nullptr, g_dd.primary, nullptr, DDOVER_HIDE, nullptr);
    return;
  }
  DDOVERLAYFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  // Equal low and high values make the key a single colour instead of a range.
  fx.dckDestColorkey.dwColorSpaceLowValue = key;
  fx.dckDestColorkey.dwColorSpaceHighValue = key;
  RECT from = RectOf(*src), to = RectOf(*dst);
  // The override flag takes the key from fx rather than from the primary, so the overlay appears
  // just where the primary holds that colour, as FillKey leaves it.
  Surface(s)->UpdateOverlay(&from, g_dd.primary, &to, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx);
}

int MousePresent() {
  return GetSystemMetrics(SM_MOUSEPRESENT) != 0;
}

void CursorPosition(int32_t* x, int32_t* y) {
  // Zeroed first, so a failed query reports 0, 0.
  POINT p{0, 0};
  GetCursorPos(&p);
  *x = p.x;
  *y = p.y;
}

void CursorSize(uint32_t* width, uint32_t* height) {
  *width = uint32_t(GetSystemMetrics(SM_CXCURSOR));
  *height = uint32_t(GetSystemMetrics(SM_CYCURSOR));
}

// Returns the new display count; Windows draws the cursor while that count is 0 or more.
int ShowCursorCount(int show) {
  return ShowCursor(show ? TRUE : FALSE);
}

void* WindowCursor(void* window) {
  return reinterpret_cast<void*>(GetClassLongPtrA(static_cast<HWND>(window), GCLP_HCURSOR));
}

// Paints nothing and claims the background is erased, so the test window leaves the pixels under
// the cursor as they were.
LRESULT CALLBACK ProbeProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_PAINT:
      ValidateRect(w, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      return 0;
    default:
      return DefWindowProcA(w, message, wp, lp);
  }
}

// Hides the cursor completely; returns how many calls it took.
int HideAll() {
  int calls = 0;
  // From a display count of 2 the results are 1, 0 and -1, hence 3 calls. The limit ends the loop
  // when the count doesn't fall below zero.
  while (calls < 64) {
    ++calls;
    if (ShowCursor(FALSE) < 0) break;
  }
  return calls;
}

// Counterpart of HideAll: raises the count until it reaches 0 or more, which from -1 takes one
// call.
int ShowAgain() {
  int calls = 0;
  while (calls < 64) {
    ++calls;
    if (ShowCursor(TRUE) >= 0) break;
  }
  return calls;
}

// A throw-away topmost window under the cursor with the cursor to test; a byte written into the
// primary under the cursor that comes back unchanged after hiding the cursor was undone by a
// cursor drawn in software.
int ProbeSoftwareCursor(void* primary, void* cursor, const Locked&) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.hInstance = instance;
  wc.hCursor = static_cast<HCURSOR>(cursor);
  wc.lpszClassName = "MouseTypeWind";
  RegisterClassA(&wc);
  POINT at{0, 0};
  GetCursorPos(&at);
  // The 32 by 32 window is centred on the cursor, so Windows shows the class cursor under test
  // there.
  HWND w = CreateWindowExA(WS_EX_TOPMOST, "MouseTypeWind", "", WS_POPUP | WS_VISIBLE, at.x - 16,
                           at.y - 16, 32, 32, nullptr, nullptr, instance, nullptr);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  HCURSOR previous = GetCursor();
  HDC screen = GetDC(nullptr);
  // The reference pixel must be read with the cursor hidden, or c0 could be a colour of the cursor
  // itself.
  const int hidden = HideAll();
  const COLORREF c0 = GetPixel(screen, at.x, at.y);
  SetCursor(static_cast<HCURSOR>(cursor));
  const int shown = ShowAgain();
  SetCursor(static_cast<HCURSOR>(cursor));
  int answer = 0;
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  auto* s = Surface(primary);
  // If the primary can't be locked, nothing is tested and the answer stays 0.
  if (s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == DD_OK) {
    const uint32_t bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    if (at.x >= 0 && at.y >= 0 && DWORD(at.x) < desc.dwWidth && DWORD(at.y) < desc.dwHeight)
      static_cast<uint8_t*>(desc.lpSurface)[at.y * desc.lPitch + at.x * bytes] =
          c0 == RGB(0, 0, 0) ? 0xFF : 0x00;
    s->Unlock(nullptr);
    // A software cursor saves the pixels beneath it and puts them back when hidden, which wipes
    // out the byte just written. If the write survived instead, c0 is painted back below.
    const int hiddenAgain = HideAll();
    const COLORREF c1 = GetPixel(screen, at.x, at.y);
    if (c1 == c0)
      answer = 1;
    else
      SetPixel(screen, at.x, at.y, c0);
    for (int i = 0; i < hiddenAgain; ++i) ShowCursor(TRUE);
  }
  // Back to the display count from before the test.
  for (int i = 0; i < shown; ++i) ShowCursor(FALSE);
  // From a count of 0: one hide gives -1, one show gives 0, and the second hide has already been
  // undone. Taking back shown and then hidden ends at 0 again.
  for (int i = 0; i < hidden; ++i) ShowCursor(TRUE);
  ReleaseDC(nullptr, screen);
  if (w) DestroyWindow(w);
  UnregisterClassA("MouseTypeWind", instance);
  SetCursor(previous);
  return answer;
}

// Value initialisation leaves the entries not set here null. With connect set and createDib null,
// the back-end table can pick this record for video surfaces but not for DIBs.
DisplaySystem MakeDirectDraw() {
  DisplaySystem s{};
  s.name = "ddraw";
  s.measureWindow = win32::MeasureWindow;
  s.screenSize = win32::ScreenSize;
  s.screenBits = win32::ScreenBits;
  s.connect = Connect;
  s.createPrimary = CreatePrimary;
  s.disconnect = Disconnect;
  s.setExclusiveMode = SetExclusiveMode;
  s.capabilities = Capabilities;
  s.primary = Primary;
  s.primaryOrigin = PrimaryOrigin;
  s.createSurface = CreateSurface;
  s.releaseSurface = ReleaseSurface;
  s.surfaceFormat = SurfaceFormatOf;
  s.lock = Lock;
  s.unlock = Unlock;
  s.restore = Restore;
  s.createClipper = CreateClipper;
  s.releaseClipper = ReleaseClipper;
  s.fillKey = FillKey;
  s.blitSurface = BlitSurface;
  s.updateOverlay = UpdateOverlay;
  s.mousePresent = MousePresent;
  s.cursorPosition = CursorPosition;
  s.cursorSize = CursorSize;
  s.showCursor = ShowCursorCount;
  s.windowCursor = WindowCursor;
  s.probeSoftwareCursor = ProbeSoftwareCursor;
  return s;
}

const DisplaySystem kDirectDraw = MakeDirectDraw();

}  // namespace

const DisplaySystem* DirectDrawDisplaySystem() {
  return &kDirectDraw;
}

}  // namespace zelk::display
