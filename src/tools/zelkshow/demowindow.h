// zelkshow's window: one per platform (SDL2 on Linux, a Win32 window on Windows).
#pragma once
#include <cstdint>
#include <string>

namespace zelkshow {

struct DemoWindow;

enum class WindowEvent { kNone, kQuit, kMoved };

// The windowing system, once per process; false with the reason.
bool StartWindows(std::string* error);
void StopWindows();
// A window whose client area is width x height; null with the reason.
DemoWindow* OpenWindow(const std::string& title, int width, int height, std::string* error);
void CloseWindow(DemoWindow* window);
// What the display buffer takes: the SDL_Window* or the HWND.
void* WindowHandle(DemoWindow* window);
// Handles the pending events: kQuit when the window was closed or Escape pressed, kMoved when
// the picture's place on the screen changed.
WindowEvent PollWindow(DemoWindow* window);
void SleepMilliseconds(uint32_t ms);

}  // namespace zelkshow
