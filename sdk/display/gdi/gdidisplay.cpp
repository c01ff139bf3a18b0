// The Windows back end of the DIB section style: a top-down DIB section selected into a memory
// DC, copied to the window with StretchBlt (COLORONCOLOR), and display modes through
// ChangeDisplaySettingsA.
#include <windows.h>

#include <cstring>
#include <new>

#include "sdk/display/displaybackends.h"
#include "sdk/display/win32/winscreen.h"

namespace zelk::display {
namespace {

// Owns the DC and the bitmap. previousBitmap stays null until the DIB is selected, which tells
// ReleaseDib whether there is a selection to undo.
struct GdiDib {
  HDC memoryDC;
  HBITMAP bitmap, previousBitmap;
  // The bitmap-info block: the header and room for 256 colour entries (the masks use three).
  alignas(4) uint8_t info[1064];
};

int ChangeMode(void*, uint32_t width, uint32_t height, uint32_t bits) {
  DEVMODEA mode;
  std::memset(&mode, 0, sizeof mode);
  mode.dmSize = sizeof mode;
  // Without DM_BITSPERPEL the depth field is ignored, so passing 0 bits leaves the screen depth
  // alone.
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | (bits ? DM_BITSPERPEL : 0);
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmBitsPerPel = bits;
  return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void RestoreMode(void*) {
  // CDS_FULLSCREEN changes are temporary and not stored in the registry, so a null mode returns to
  // the stored settings.
  ChangeDisplaySettingsA(nullptr, CDS_FULLSCREEN);
}

// Asks a 1 x 1 bitmap compatible with the screen for its layout: the first call fills the
// header, the second the colour masks.
int Screen16Is565(void*) {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  HBITMAP probe = CreateCompatibleBitmap(screen, 1, 1);
  // The zeroed bit count makes the first GetDIBits call a pure query. The 256 entries leave room
  // for the colour table that an 8-bit screen returns.
  alignas(4) uint8_t block[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)] = {};
  auto* info = reinterpret_cast<BITMAPINFO*>(block);
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  int is565 = 0;
  if (probe && GetDIBits(screen, probe, 0, 1, nullptr, info, DIB_RGB_COLORS) &&
      GetDIBits(screen, probe, 0, 1, nullptr, info, DIB_RGB_COLORS)) {
    uint32_t red = 0;
    std::memcpy(&red, block + sizeof(BITMAPINFOHEADER), 4);
    // The bytes behind the header are masks only under BI_BITFIELDS, red first. A 555 screen has
    // 0x7C00 there and yields 0, as does any failed call.
    is565 = info->bmiHeader.biCompression == BI_BITFIELDS && red == 0xF800;
  }
  if (probe) DeleteObject(probe);
  ReleaseDC(nullptr, screen);
  return is565;
}

void ReleaseDib(void* dib) {
  auto* d = static_cast<GdiDib*>(dib);
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  // The null checks let CreateDib use this for a half-built record.
  if (d->previousBitmap) SelectObject(d->memoryDC, d->previousBitmap);
  if (d->bitmap) DeleteObject(d->bitmap);
  if (d->memoryDC) DeleteDC(d->memoryDC);
  delete d;
}

void* CreateDib(void*, uint32_t width, uint32_t height, uint32_t bytes, const uint32_t masks[3],
                int32_t, uint8_t** bits) {
  auto* d = new (std::nothrow) GdiDib{};
  if (!d) return nullptr;
  HDC screen = GetDC(nullptr);
  d->memoryDC = screen ? CreateCompatibleDC(screen) : nullptr;
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(d->info);
  header->biSize = 40;
  header->biWidth = LONG(width);
  header->biHeight = -LONG(height);  // top-down
  header->biPlanes = 1;
  header->biBitCount = WORD(8 * bytes);
  // Masks apply only to 16 and 32 bits per pixel; 24-bit DIBs have a fixed layout and must use
  // BI_RGB.
  header->biCompression = bytes == 3 ? BI_RGB : BI_BITFIELDS;
  // Three 4-byte masks go directly behind the 40-byte header, where GDI looks for them.
  std::memcpy(d->info + 40, masks, 12);
  void* pixels = nullptr;
  if (d->memoryDC)
    d->bitmap = CreateDIBSection(d->memoryDC, reinterpret_cast<BITMAPINFO*>(d->info),
                                 DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (screen) ReleaseDC(nullptr, screen);
  // A missing DC also ends here, since the bitmap is then never created. The caller's bits pointer
  // is set only on success.
  if (!d->bitmap || !pixels) {
    ReleaseDib(d);
    return nullptr;
  }
  // The pixel memory belongs to the bitmap, so the pointer handed out next is valid only until
  // ReleaseDib.
  d->previousBitmap = static_cast<HBITMAP>(SelectObject(d->memoryDC, d->bitmap));
  *bits = static_cast<uint8_t*>(pixels);
  return d;
}

void BlitDib(void* dib, void* window, const Box& src, const Box& dst) {
  auto* d = static_cast<GdiDib*>(dib);
  HWND w = static_cast<HWND>(window);
  HDC dc = GetDC(w);
  if (!dc) return;
  // The DC is fetched anew for each copy, so the mode is set every time. COLORONCOLOR drops lines
  // when shrinking instead of combining them.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, d->memoryDC,
             src.left, src.top, src.right - src.left, src.bottom - src.top, SRCCOPY);
  ReleaseDC(w, dc);
}

DisplaySystem MakeGdi() {
  // Value initialisation leaves the video-surface and cursor entries null, which marks them as not
  // provided.
  DisplaySystem s{};
  s.name = "gdi";
  s.measureWindow = win32::MeasureWindow;
  s.screenSize = win32::ScreenSize;
  s.screenBits = win32::ScreenBits;
  s.changeMode = ChangeMode;
  s.restoreMode = RestoreMode;
  s.screen16Is565 = Screen16Is565;
  s.createDib = CreateDib;
  s.releaseDib = ReleaseDib;
  s.blitDib = BlitDib;
  return s;
}

// Filled by a function call, so static initialisers elsewhere should not depend on its contents.
const DisplaySystem kGdi = MakeGdi();

}  // namespace

const DisplaySystem* GdiDisplaySystem() {
  return &kGdi;
}

}  // namespace zelk::display
