/*
 * Measures a window and the screen through USER and GDI. The functions keep no state between
 * calls, and MeasureWindow and ScreenBits return 0 on failure.
 */
#include "sdk/display/win32/winscreen.h"

#include <windows.h>

namespace zelk::display::win32 {

int MeasureWindow(void* window, WindowMetrics* m) {
  HWND w = static_cast<HWND>(window);
  RECT outer{}, client{};
  POINT origin{0, 0};
  // The client rectangle starts at 0,0, so its right and bottom are its size, and ClientToScreen
  // supplies its place. On failure *m stays untouched.
  if (!GetWindowRect(w, &outer) || !GetClientRect(w, &client) || !ClientToScreen(w, &origin))
    return 0;
  *m = WindowMetrics{outer.left,
                     outer.top,
                     outer.right - outer.left,
                     outer.bottom - outer.top,
                     origin.x,
                     origin.y,
                     client.right,
                     client.bottom,
                     IsWindowVisible(w) ? 1 : 0,
                     IsIconic(w) ? 1 : 0};
  return 1;
}

void ScreenSize(void*, uint32_t* width, uint32_t* height) {
  *width = uint32_t(GetSystemMetrics(SM_CXSCREEN));
  *height = uint32_t(GetSystemMetrics(SM_CYSCREEN));
}

uint32_t ScreenBits(void* window) {
  HWND w = static_cast<HWND>(window);
  HDC dc = GetDC(w);
  if (!dc) return 0;
  // Planes count too: 1 plane of 32 bits gives 32.
  const int bits = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(w, dc);
  return uint32_t(bits);
}

}  // namespace zelk::display::win32
