// zelkplay on Windows: the option string is the stored options followed by the command line as
// Windows gives it; the new-version offer is made when it is due; the movies play in the
// "ZelkWin" window.
#include <memory>
#include <string>

#include "src/tools/zelkplay/core/helptext.h"
#include "src/tools/zelkplay/core/library.h"
#include "src/tools/zelkplay/core/options.h"
#include "src/tools/zelkplay/core/player.h"
#include "src/tools/zelkplay/core/screensaver.h"
#include "src/tools/zelkplay/core/settings.h"
#include "src/tools/zelkplay/core/storedoptions.h"
#include "src/tools/zelkplay/core/versioncheck.h"
#include "src/tools/zelkplay/host/win32/desktop.h"
#include "src/tools/zelkplay/host/win32/win32host.h"
#include "src/tools/zelkplay/splash/splashmovie.h"

namespace {

// The tool suite is installed when "reelkit.exe" sits in the player's folder.
bool SuiteInstalled() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  std::string folder(path, n);
  size_t cut = folder.find_last_of("\\:");
  if (cut == std::string::npos) return false;
  folder.resize(cut + 1);
  return GetFileAttributesA((folder + "reelkit.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  zelkplay::Win32Host host(instance);
  std::unique_ptr<zelkplay::Settings> settings = zelkplay::SystemSettings();
  char module[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, module, MAX_PATH);
  const zelkplay::WindowsScreensaver saver =
      zelkplay::WindowsScreensaverMode(module, commandLine ? commandLine : "");
  if (saver.screensaver && saver.mode == 0) return 0;  // a preview without its window
  if (saver.mode == 3) {
    MessageBoxA(nullptr, "There are no settings for this screensaver.", "Zelk Video Player", MB_OK);
    return 0;
  }
  zelkplay::OptionSources sources;
  sources.storedOptions = zelkplay::StoredOptions();
  sources.commandLine = commandLine ? commandLine : "";
  sources.screensaver = saver.screensaver;
  std::string text = zelkplay::BuildOptionString(sources);
  zelkplay::PlayerOptions options;
  if (!zelkplay::ParseOptions(
          text, [&] { return zelkplay::QuickPlaySwitches(*settings); }, &options)) {
    host.MessageBox(zelkplay::kHelpTitle, zelkplay::HelpText(), zelkplay::Box::Help);
    return 1;
  }
  if (saver.screensaver) {
    const bool fullScreen = saver.mode == 1 || saver.mode == 2;
    zelkplay::ForceScreensaverOptions(fullScreen, &options);
    if (fullScreen) {
      host.EndOnActivity();
    } else {
      // The preview window's client area is the playback area.
      HWND preview = reinterpret_cast<HWND>(static_cast<uintptr_t>(saver.mode));
      RECT r{};
      if (!IsWindow(preview) || !GetClientRect(preview, &r)) return 1;
      options.parentWindow = static_cast<uintptr_t>(saver.mode);
      options.x = options.y = 0;
      options.width = r.right - r.left;
      options.height = r.bottom - r.top;
      options.widthDiv = options.heightDiv = 1;
      options.displayFlags &= ~zelkplay::kDisplayChangeMode;
    }
  }
  if (!saver.screensaver && SuiteInstalled() && zelkplay::NamesAllowVersionCheck(text)) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    zelkplay::VersionCheckServices check;
    check.today = {now.wYear, now.wMonth, now.wDay};
    check.settings = settings.get();
    check.win64 = zelkplay::IsWow64();
    check.ask = [](const char* title, const char* question) {
      return zelkplay::AskYesNo(nullptr, title, question);
    };
    check.openBrowser = [](const std::string& address) { zelkplay::OpenAddress(address); };
    check.sleep = [](uint32_t ms) { Sleep(ms); };
    if (zelkplay::OfferVersionCheck(check)) return 0;
  }
  zelkplay::Player player(zelkplay::ZelkLibrary(), host, options, text);
  player.SetSplash(zelkplay::kSplashMovieSize ? zelkplay::kSplashMovie : nullptr,
                   [](const std::string& address) { zelkplay::OpenAddress(address); });
  host.Attach(&player);
  // With the run switch the system is told that a screensaver is running while it plays.
  if (saver.mode == 2) SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
  int code = player.Run();
  if (saver.mode == 2) SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
  return code;
}
