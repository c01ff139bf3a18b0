// The player's settings and how they are read from the option string: the stored part (the
// program's own options, padded with '~'), the command line, the removal rule, every switch and
// the movie names that remain.
#ifndef ZELKPLAY_CORE_OPTIONS_H
#define ZELKPLAY_CORE_OPTIONS_H

#include <cstdint>
#include <functional>
#include <string>

namespace zelkplay {

constexpr int32_t kCentred = -3000;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Display buffer flags that the options set.
constexpr uint32_t kDisplayChangeMode = 0x800000u;

// Control bits of disableControls.
constexpr uint32_t kControlPause = 1, kControlSkip = 2, kControlQuit = 4;

struct PlayerOptions {
  uint32_t loopCount = 1;
  uint32_t frameRate = kNone, frameRateDiv = kNone;
  uint32_t trackIds[8] = {};
  uint32_t trackCount = 0;
  int32_t soundSystem = 0;
  bool showSummary = false;
  int32_t x = kCentred, y = kCentred;
  int32_t width = 0, widthDiv = 1, height = 0, heightDiv = 1;
  bool blackBackground = false;
  bool hideCursor = false;
  uint32_t simulateRate = 0;
  uint32_t ioBufferSize = kNone;
  uint32_t disableControls = 0;
  uint32_t windowStyle = 0;
  bool alwaysOnTop = false;
  bool showStats = false;
  bool noPauseOnFocusLoss = true;
  uint32_t openFlags = 0;
  uint32_t convertFlags = 0;
  uint32_t displayFlags = 0;
  uint32_t displayWidth = 0, displayHeight = 0, displayDepth = 0;  // 0: the current screen's
  uint32_t displayMode = 0;  // the /D value that chose them, for the display buffer
  uintptr_t parentWindow = 0;
  std::string profilerText;  // the /+ text; no effect on playback

  bool operator==(const PlayerOptions&) const = default;
};

// Where the options come from. storedOptions is the program's own option text (cut at its first
// '~'); quickPlay gives the options stored under the quick-play setting, asked only for /!.
struct OptionSources {
  std::string storedOptions;
  std::string commandLine;
  bool screensaver = false;
  std::function<std::string()> quickPlay;
};

// The option string: the stored part cut at its first '~', then the command line (not in
// screensaver mode), held to kOptionStringChars characters.
std::string BuildOptionString(const OptionSources& sources);

// Applies the removal rule and takes every switch from `text` into `options`; the movie names
// remain in `text`. False when a switch was not understood or no name is left: the help text is
// due.
bool ParseOptions(std::string& text, const std::function<std::string()>& quickPlay,
                  PlayerOptions* options);

}  // namespace zelkplay

#endif
