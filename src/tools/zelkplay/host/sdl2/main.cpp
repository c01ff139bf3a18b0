// zelkplay on Linux: builds the option string from the stored options and the arguments, shows
// the help text when it cannot be used, makes the new-version offer when it is due, and plays the
// movies in an SDL2 window, or, as a screensaver, in the window that XScreenSaver gives it.
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "src/tools/zelkplay/core/commandline.h"
#include "src/tools/zelkplay/core/helptext.h"
#include "src/tools/zelkplay/core/library.h"
#include "src/tools/zelkplay/core/options.h"
#include "src/tools/zelkplay/core/player.h"
#include "src/tools/zelkplay/core/screensaver.h"
#include "src/tools/zelkplay/core/settings.h"
#include "src/tools/zelkplay/core/storedoptions.h"
#include "src/tools/zelkplay/core/versioncheck.h"
#include "src/tools/zelkplay/host/sdl2/desktop.h"
#include "src/tools/zelkplay/host/sdl2/foreignwindow.h"
#include "src/tools/zelkplay/host/sdl2/sdlhost.h"
#include "src/tools/zelkplay/splash/splashmovie.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

// An argument that starts with '/' is a file name when it, its ".zlk" form or the file before
// its '|' exists, or when the folder it names exists.
bool IsFileName(const std::string& a) {
  std::string file = a.substr(0, a.find('|'));
  if (Exists(file) || Exists(file + ".zlk")) return true;
  size_t slash = file.rfind('/');
  return slash != std::string::npos && slash > 0 && Exists(file.substr(0, slash));
}

zelkplay::Date Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The tool suite is installed when its "reelkit" program sits beside the player.
bool SuiteInstalled(const std::string& programPath) {
  size_t slash = programPath.rfind('/');
  return slash != std::string::npos && Exists(programPath.substr(0, slash + 1) + "reelkit");
}

constexpr char kErrorTitle[] = "Zelk Error";

void EndOnSignal(int) {
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  zelkplay::SdlHost host;
  std::unique_ptr<zelkplay::Settings> settings = zelkplay::SystemSettings();
  zelkplay::ScreensaverRequest saver = zelkplay::ParseScreensaverArgs(
      std::vector<std::string>(argv + 1, argv + argc), std::getenv("XSCREENSAVER_WINDOW"));
  if (saver.kind == zelkplay::ScreensaverRequest::Bad) {
    host.MessageBox(kErrorTitle, "-window-id needs the id of an X window.", zelkplay::Box::Error);
    return 1;
  }
  const bool screensaver = saver.kind != zelkplay::ScreensaverRequest::None;
  const bool foreign = saver.kind == zelkplay::ScreensaverRequest::Root ||
                       saver.kind == zelkplay::ScreensaverRequest::GivenWindow;
  uint64_t windowId = saver.windowId;
  uint32_t windowWidth = 0, windowHeight = 0;
  if (foreign) {
    if (windowId == 0) windowId = zelkplay::RootWindowId();
    if (!windowId || !zelkplay::ForeignWindowSize(windowId, &windowWidth, &windowHeight)) {
      host.MessageBox(kErrorTitle, "There is no X window to show the screensaver in.",
                      zelkplay::Box::Error);
      return 1;
    }
    host.SetScreensaver(true, windowId);
  } else if (screensaver) {
    host.SetScreensaver(false, 0);
  }
  if (screensaver) std::signal(SIGTERM, EndOnSignal);

  zelkplay::OptionSources sources;
  sources.storedOptions = zelkplay::StoredOptions();
  // The screensaver's own arguments are not switches; the rest follow the stored options.
  sources.commandLine = zelkplay::JoinArguments(
      screensaver ? saver.rest : std::vector<std::string>(argv + 1, argv + argc), IsFileName);
  std::string text = zelkplay::BuildOptionString(sources);
  zelkplay::PlayerOptions options;
  if (!zelkplay::ParseOptions(
          text, [&] { return zelkplay::QuickPlaySwitches(*settings); }, &options)) {
    host.MessageBox(zelkplay::kHelpTitle, zelkplay::HelpText(), zelkplay::Box::Help);
    return 1;
  }
  if (screensaver) {
    zelkplay::ForceScreensaverOptions(!foreign, &options);
    if (foreign) {
      // The window's area is the playback area, as if /W and /H had given it.
      options.x = options.y = 0;
      options.width = static_cast<int32_t>(windowWidth);
      options.height = static_cast<int32_t>(windowHeight);
      options.widthDiv = options.heightDiv = 1;
      options.displayFlags &= ~zelkplay::kDisplayChangeMode;
    }
  }
  if (!screensaver && SuiteInstalled(host.ProgramPath()) &&
      zelkplay::NamesAllowVersionCheck(text)) {
    zelkplay::VersionCheckServices check;
    check.today = Today();
    check.settings = settings.get();
    check.ask = [&](const char* title, const char* question) {
      return zelkplay::AskYesNo(title, question, host.headless());
    };
    check.openBrowser = [](const std::string& address) { zelkplay::OpenAddress(address); };
    check.sleep = [&](uint32_t ms) { host.Sleep(ms); };
    if (zelkplay::OfferVersionCheck(check)) return 0;
  }
  zelkplay::Player player(zelkplay::ZelkLibrary(), host, options, text);
  // Headless, nobody would see the splash: the player ends after the last movie.
  player.SetSplash(
      zelkplay::kSplashMovieSize && !host.headless() ? zelkplay::kSplashMovie : nullptr,
      [](const std::string& address) { zelkplay::OpenAddress(address); });
  return player.Run();
}
