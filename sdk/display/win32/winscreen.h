// The window and screen measurements that the GDI and DirectDraw back ends share (USER and GDI).
#pragma once
#include <cstdint>

#include "sdk/display/displaysystem.h"

namespace zelk::display::win32 {

int MeasureWindow(void* window, WindowMetrics* out);
void ScreenSize(void* window, uint32_t* width, uint32_t* height);
uint32_t ScreenBits(void* window);  // planes × bits per pixel of the window's DC

}  // namespace zelk::display::win32
