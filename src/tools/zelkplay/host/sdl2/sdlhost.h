// The player's window, events, text and message boxes on SDL2 (Linux). Differences from the
// Windows window: SDL has no frame-without-caption style (window style 1 is borderless like 2),
// no modal loop to keep alive (no timer), and no transparent cursor resource (the cursor is
// hidden with SDL_ShowCursor). The picture goes through the library's display buffer, which draws
// into the window's surface; the borders and the statistics line are drawn there too. Headless (no
// display, or ZELKPLAY_HEADLESS=1): SDL's offscreen video, no window on screen, message boxes only
// printed.
#ifndef ZELKPLAY_HOST_SDL2_SDLHOST_H
#define ZELKPLAY_HOST_SDL2_SDLHOST_H

#include <SDL.h>
#include <SDL_ttf.h>

#include "src/tools/zelkplay/core/host.h"
#include "src/tools/zelkplay/core/screensaver.h"
#include "zelk/zelkdisplay.h"

namespace zelkplay {

class SdlHost final : public Host {
 public:
  SdlHost();
  ~SdlHost() override;

  bool headless() const { return headless_; }
  // Screensaver mode: draw into the X window `id` (made by another program) instead of a window
  // of the player's own, when foreign; and end the run on user activity.
  void SetScreensaver(bool foreign, uint64_t id) {
    screensaver_ = true;
    foreign_ = foreign;
    foreignId_ = id;
  }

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
  std::unique_ptr<Display> OpenDisplay(uint32_t width, uint32_t height, uint32_t displayFlags,
                                       std::string* error) override;
  Size MeasureText(const char* text) override;
  void PaintBorders(Rect picture) override;
  void FitPosition(int32_t* x, int32_t* y) override { DisplayBufferFitPosition(x, y); }
  void DrawStatsLine(const std::string& text, Rect area) override;
  void MessageBox(const char* title, const std::string& text, Box kind) override;
  void Note(const std::string& text) override;
  std::string ProgramPath() override;
  std::string FileSystemName(const std::string& name) override;

 private:
  bool EndsScreensaver(const SDL_Event& s);

  bool headless_ = false;
  bool videoStarted_ = false;
  bool quitPosted_ = false;
  SDL_Window* window_ = nullptr;
  TTF_Font* font_ = nullptr;
  uint32_t displayMode_ = 0;
  bool screensaver_ = false, foreign_ = false;
  uint64_t foreignId_ = 0;
  MotionWatch motion_;  // the /D value, requested before each open that changes the mode
};

}  // namespace zelkplay

#endif
