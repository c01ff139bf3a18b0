// Screensaver mode: the XScreenSaver argument forms, the settings it forces and the mouse
// movements that end it.
#include "src/tools/zelkplay/core/screensaver.h"

#include <gtest/gtest.h>

namespace zelkplay {
namespace {

// Checks how the player recognises that it runs as a screensaver, which options that forces on it,
// and when the mouse ends it. The X form comes from arguments and an environment value, the
// Windows form from the module's name and one switch. Both are tested as tables of input and
// expected result, with no window or player involved.
TEST(ScreensaverArgs, TheXScreenSaverForms) {
  using K = ScreensaverRequest::Kind;
  // rest holds the arguments left for the player once the screensaver's own are taken out; id is 0
  // where no window is known.
  struct Case {
    std::vector<std::string> args;
    const char* env;  // $XSCREENSAVER_WINDOW
    K kind;
    uint64_t id;
    std::vector<std::string> rest;
  };
  // Window ids may be hexadecimal or decimal: 29360131 is 0x1c00003. An unreadable environment
  // value leaves -root valid with id 0, but -window-id is Bad when its value is missing, has
  // trailing characters or is another switch.
  const Case cases[] = {
      {{"movie.zlk", "/S"}, nullptr, K::None, 0, {"movie.zlk", "/S"}},
      {{"-root"}, nullptr, K::Root, 0, {}},
      {{"--root", "m"}, "0x2a00007", K::Root, 0x2a00007, {"m"}},
      {{"-root"}, "not a window", K::Root, 0, {}},
      {{"m", "-window-id", "0x1c00003"}, nullptr, K::GivenWindow, 0x1c00003, {"m"}},
      {{"--window-id", "29360131", "/L2"}, nullptr, K::GivenWindow, 29360131, {"/L2"}},
      {{"--window-id=0x10"}, nullptr, K::GivenWindow, 16, {}},
      {{"-window"}, nullptr, K::OwnWindow, 0, {}},
      {{"-window-id"}, nullptr, K::Bad, 0, {}},
      {{"-window-id", "0x12zz"}, nullptr, K::Bad, 0, {}},
      {{"-window-id", "-root"}, nullptr, K::Bad, 0, {}},
  };
  for (const Case& c : cases) {
    ScreensaverRequest r = ParseScreensaverArgs(c.args, c.env);
    std::string label = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(r.kind, c.kind) << label;
    EXPECT_EQ(r.windowId, c.id) << label;
    if (c.kind != K::Bad) {
      EXPECT_EQ(r.rest, c.rest) << label;
    }
  }
}

TEST(ScreensaverArgs, ForcedSettings) {
  PlayerOptions given;
  given.loopCount = 3;
  // The low part changes from 5 to 2 below while the 0x800000 bit must survive, so forcing may not
  // simply overwrite the flags.
  given.displayFlags = 0x800000u | 5u;
  // Two copies, because forcing changes its argument and both modes must start from the same
  // options.
  PlayerOptions inWindow = given, full = given;
  ForceScreensaverOptions(false, &inWindow);
  EXPECT_EQ(inWindow.loopCount, 0u);
  EXPECT_EQ(inWindow.displayFlags, 0x800000u | 2u) << "/B is ignored: the DIB section";
  EXPECT_FALSE(inWindow.blackBackground);
  EXPECT_EQ(inWindow.disableControls, 0u);
  ForceScreensaverOptions(true, &full);
  EXPECT_TRUE(full.blackBackground && full.hideCursor && full.alwaysOnTop);
  EXPECT_EQ(full.windowStyle, 2u);
  // 15 sets the four lowest bits of the mask, where the windowed mode leaves it at 0.
  EXPECT_EQ(full.disableControls, 15u);
}

TEST(ScreensaverMotion, TheSixthRealMovementEndsIt) {
  MotionWatch w;
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(w.Moved(i, i));
    // If repeats counted, the second report at (2, 2) would be the sixth and end it too early.
    EXPECT_FALSE(w.Moved(i, i)) << "a report at the same position is ignored";
  }
  EXPECT_TRUE(w.Moved(9, 9));
  EXPECT_FALSE(w.Moved(10, 9)) << "counting starts again";
}

TEST(WindowsScreensaverMode, NameAndSwitch) {
  struct Case {
    const char* module;
    const char* commandLine;
    bool screensaver;
    uint64_t mode;
  };
  // Mode 1 is the result for no switch or an unknown one, 2 for /s, 3 for /c; /p gives the window
  // number after it, or 0 without one. Case, quotes and '-' for '/' make no difference. A module
  // that is no screensaver gives 0, even with /s.
  const Case cases[] = {
      {"C:\\zelk\\zelkplay.exe", "/s", false, 0},
      {"C:\\zelk\\Movie.SCR", "", true, 1},
      {"\"C:\\zelk\\movie.scr\"", "/S", true, 2},
      {"C:\\movie.scr", "-s", true, 2},
      {"C:\\movie.scr", "/c:1234", true, 3},
      {"C:\\movie.scr", "/p 1234", true, 1234},
      {"C:\\movie.scr", "/p:1234", true, 1234},
      {"C:\\movie.scr", "/p", true, 0},
      {"C:\\movie.scr", "/x", true, 1},
      {"Xscr", "", false, 0},  // not longer than 4 characters
  };
  for (const Case& c : cases) {
    WindowsScreensaver w = WindowsScreensaverMode(c.module, c.commandLine);
    EXPECT_EQ(w.screensaver, c.screensaver) << c.module << " " << c.commandLine;
    EXPECT_EQ(w.mode, c.mode) << c.module << " " << c.commandLine;
  }
}

}  // namespace
}  // namespace zelkplay
