// Screensaver mode on Linux, by the XScreenSaver conventions: "-root" draws on the window that
// $XSCREENSAVER_WINDOW names (or on the root window), "-window-id ID" inside a given window (the
// settings preview), "-window" in a window of the player's own (full screen). One or two dashes
// are accepted. The movie loops for ever; a key press, a mouse button or the sixth mouse movement
// ends it, as do SIGTERM and the window's destruction.
#ifndef ZELKPLAY_CORE_SCREENSAVER_H
#define ZELKPLAY_CORE_SCREENSAVER_H

#include <cstdint>
#include <string>
#include <vector>

#include "src/tools/zelkplay/core/options.h"

namespace zelkplay {

struct ScreensaverRequest {
  enum Kind { None, Root, GivenWindow, OwnWindow, Bad } kind = None;
  uint64_t windowId = 0;          // Root: 0 for the root window; GivenWindow: the window
  std::vector<std::string> rest;  // the other arguments: movie names and switches
};

// xscreensaverWindow: the value of $XSCREENSAVER_WINDOW (null when not set).
ScreensaverRequest ParseScreensaverArgs(const std::vector<std::string>& args,
                                        const char* xscreensaverWindow);

// Windows screensaver mode from the program's module file name and its command line: 0 not a
// screensaver, 1 full screen, 2 full screen with the run switch (/s), 3 the configuration request
// (/c), above 3 the handle of the preview window (/p HANDLE). `screensaver` is true for a module
// name that ends in "scr" (a trailing double quote ignored); with mode 0 it then means "/p"
// without a handle: the program exits at once.
struct WindowsScreensaver {
  bool screensaver = false;
  uint64_t mode = 0;
};
WindowsScreensaver WindowsScreensaverMode(const std::string& moduleName,
                                          const std::string& commandLine);

// The settings every screensaver run forces: endless loop, the DIB-section blit style; in the
// player's own full-screen window also the black background, no frame, hidden cursor, always on
// top and no keyboard controls.
void ForceScreensaverOptions(bool ownWindow, PlayerOptions* o);

// Mouse movements that end a run: a report at the position of the last one is ignored, the
// sixth real movement ends it.
class MotionWatch {
 public:
  bool Moved(int32_t x, int32_t y);

 private:
  bool known_ = false;
  int32_t x_ = 0, y_ = 0;
  int count_ = 0;
};

}  // namespace zelkplay

#endif
