// The player's window on Windows: the "ZelkWin" class and its window procedure, the message
// queue, GDI text and message boxes. The picture goes through the library's display buffer.
// Differences from the original program: the transparent cursor is made at run time
// (CreateCursor) instead of being cursor resource 101, the class has the default icon, and the
// stored options are the program's data block (as on Linux) rather than string resource 16.
#ifndef ZELKPLAY_HOST_WIN32_WIN32HOST_H
#define ZELKPLAY_HOST_WIN32_WIN32HOST_H

#include <windows.h>
// The player's own names, not the ANSI/wide macros.
#undef CreateWindow
#undef MessageBox

#include "src/tools/zelkplay/core/host.h"
#include "src/tools/zelkplay/core/player.h"
#include "src/tools/zelkplay/core/screensaver.h"

namespace zelkplay {

class Win32Host final : public Host {
 public:
  explicit Win32Host(HINSTANCE instance);
  ~Win32Host() override;

  // The player whose handlers the window procedure calls.
  void Attach(Player* player) { player_ = player; }
  // Full-screen screensaver: a key, a mouse button or the sixth mouse movement closes the window.
  void EndOnActivity() { endOnActivity_ = true; }

  uint32_t Milliseconds() override;
  void Sleep(uint32_t ms) override;
  uint32_t ProcessorCount() override;
  bool PollEvent(Event* event) override;
  Size ScreenSize() override;
  bool CreateWindow(const PlayerOptions& options) override;
  void DestroyWindow() override;
  void SetTitle(const std::string& title) override;
  void PlaceWindow(int32_t x, int32_t y, uint32_t width, uint32_t height) override;
  void ShowWindow(bool show) override;
  void WindowPosition(int32_t* x, int32_t* y) override;
  void FitPosition(int32_t* x, int32_t* y) override;
  std::unique_ptr<Display> OpenDisplay(uint32_t width, uint32_t height, uint32_t displayFlags,
                                       std::string* error) override;
  Size MeasureText(const char* text) override;
  void PaintBorders(Rect picture) override;
  void DrawStatsLine(const std::string& text, Rect area) override;
  void MessageBox(const char* title, const std::string& text, Box kind) override;
  void Note(const std::string& text) override;
  std::string ProgramPath() override;
  std::string FileSystemName(const std::string& name) override { return name; }

 private:
  bool endOnActivity_ = false;
  MotionWatch motion_;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HCURSOR blankCursor_ = nullptr;
  DWORD style_ = 0, exStyle_ = 0;
  uint32_t displayMode_ = 0;
  bool timerRunning_ = false;
  HDC paintDc_ = nullptr;  // during WM_PAINT
  Player* player_ = nullptr;
};

}  // namespace zelkplay

#endif
