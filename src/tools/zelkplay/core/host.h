// What the player core needs from its platform: the clock, the event queue, the window, the
// display buffer, text and message boxes. The SDL2 host fills it on Linux; tests script it.
#ifndef ZELKPLAY_CORE_HOST_H
#define ZELKPLAY_CORE_HOST_H

#include <cstdint>
#include <memory>
#include <string>

#include "src/tools/zelkplay/core/geometry.h"
#include "src/tools/zelkplay/core/options.h"
#include "src/tools/zelkplay/core/summary.h"
#include "zelk/zelk.h"

namespace zelkplay {

// Window events, as the player's handlers take them.
struct Event {
  // ButtonUp: the left mouse button released inside the window.
  enum Kind { Quit, Char, Resized, FocusGained, FocusLost, Exposed, Moved, ButtonUp } kind = Quit;
  uint32_t character = 0;          // Char: ' ', '\r', '.', 27 (Esc) or any other character
  uint32_t width = 0, height = 0;  // Resized: the new client size
};

// A locked display buffer: where the conversion writes.
struct PixelArea {
  void* memory = nullptr;
  int32_t pitch = 0;
  uint32_t height = 0;
};

// One display buffer: a surface the movie is converted into and shown from.
class Display {
 public:
  virtual ~Display() = default;
  virtual uint32_t ConvertFlags() = 0;  // pixel format and conversion bits for this surface
  virtual uint32_t BufferFlags() = 0;   // flags for the dirty rectangles
  virtual bool Lock(PixelArea* area) = 0;
  virtual void Unlock() = 0;
  virtual void Blit(const ZelkRect* rects, int32_t count) = 0;  // rects null: everything
  virtual void SetScale(uint32_t width, uint32_t height) = 0;
  virtual void SetOffset(int32_t x, int32_t y) = 0;
  virtual DisplayDescription Describe() = 0;
};

enum class Box {
  Help,    // information icon; printed to stderr
  Error,   // error icon; printed to stderr
  Summary  // information icon; printed to stdout
};

class Host {
 public:
  virtual ~Host() = default;
  virtual uint32_t Milliseconds() = 0;
  virtual void Sleep(uint32_t ms) = 0;
  virtual uint32_t ProcessorCount() = 0;
  // The next event without waiting; false when there is none.
  virtual bool PollEvent(Event* event) = 0;
  virtual Size ScreenSize() = 0;
  virtual bool CreateWindow(const PlayerOptions& options) = 0;
  // Destroys the window; a Quit event follows.
  virtual void DestroyWindow() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Moves the window and gives it a client area of width x height.
  virtual void PlaceWindow(int32_t x, int32_t y, uint32_t width, uint32_t height) = 0;
  virtual void ShowWindow(bool show) = 0;
  virtual void WindowPosition(int32_t* x, int32_t* y) = 0;
  // Adjusts a proposed picture position on the screen to what the display buffer opened last
  // can show.
  virtual void FitPosition(int32_t* x, int32_t* y) = 0;
  virtual std::unique_ptr<Display> OpenDisplay(uint32_t width, uint32_t height,
                                               uint32_t displayFlags, std::string* error) = 0;
  virtual Size MeasureText(const char* text) = 0;
  // Paints the client area black around the picture (the picture itself is left alone).
  virtual void PaintBorders(Rect picture) = 0;
  // The statistics line, yellow on black, centred in `area`.
  virtual void DrawStatsLine(const std::string& text, Rect area) = 0;
  virtual void MessageBox(const char* title, const std::string& text, Box kind) = 0;
  // A remark for the user that needs no box (printed to stderr).
  virtual void Note(const std::string& text) = 0;
  // The player's own program file, for movies attached to it.
  virtual std::string ProgramPath() = 0;
  // The file name to open for a movie name of the option string.
  virtual std::string FileSystemName(const std::string& name) = 0;
};

}  // namespace zelkplay

#endif
