/*
 * Runs the demo's window on the ANSI Win32 calls, with the HWND itself behind the opaque
 * DemoWindow pointer. WindowProc only records what happened in two process-wide flags, and
 * PollWindow turns them into one event after dispatching the queue. StartWindows registers the
 * class that OpenWindow names, so it comes first; StopWindows unregisters it once the window is
 * gone.
 */
#include <windows.h>

#include "demowindow.h"

namespace zelkshow {
namespace {

constexpr char kClass[] = "ZelkShowWindow";
bool g_quit, g_moved;

LRESULT CALLBACK WindowProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CLOSE:
      // Answering 0 without DefWindowProcA keeps the window alive, so its handle stays valid until
      // the caller has seen kQuit and calls CloseWindow.
      g_quit = true;
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_ESCAPE) g_quit = true;
      return 0;
    case WM_MOVE:
    case WM_SIZE:
      g_moved = true;
      return 0;
    case WM_PAINT:
      // The next frame redraws everything.
      ValidateRect(w, nullptr);
      g_moved = true;
      return 0;
    default:
      return DefWindowProcA(w, message, wp, lp);
  }
}

}  // namespace

bool StartWindows(std::string* error) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClass;
  if (RegisterClassA(&wc)) return true;
  *error = "cannot register the window class";
  return false;
}

void StopWindows() {
  UnregisterClassA(kClass, GetModuleHandleA(nullptr));
}

DemoWindow* OpenWindow(const std::string& title, int width, int height, std::string* error) {
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT r{0, 0, width, height};
  // Grows the client rectangle by the caption and borders. The left and top edges can turn
  // negative, hence the differences below for the outer size.
  AdjustWindowRect(&r, style, FALSE);
  HWND w = CreateWindowExA(0, kClass, title.c_str(), style | WS_VISIBLE, CW_USEDEFAULT,
                           CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!w) *error = "cannot create the window";
  return reinterpret_cast<DemoWindow*>(w);
}

void CloseWindow(DemoWindow* window) {
  DestroyWindow(reinterpret_cast<HWND>(window));
}

void* WindowHandle(DemoWindow* window) {
  return window;
}

WindowEvent PollWindow(DemoWindow*) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // g_quit stays set, so later polls repeat kQuit; g_moved is cleared, so several moves between
  // two polls merge into one kMoved.
  const WindowEvent result = g_quit    ? WindowEvent::kQuit
                             : g_moved ? WindowEvent::kMoved
                                       : WindowEvent::kNone;
  g_moved = false;
  return result;
}

void SleepMilliseconds(uint32_t ms) {
  Sleep(ms);
}

}  // namespace zelkshow
