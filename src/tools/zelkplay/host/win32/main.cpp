// zelkplay on Windows: the option string is the stored options followed by the command line as
// Windows gives it; the movies play in the "ZelkWin" window.
#include <string>

#include "src/tools/zelkplay/core/helptext.h"
#include "src/tools/zelkplay/core/library.h"
#include "src/tools/zelkplay/core/options.h"
#include "src/tools/zelkplay/core/player.h"
#include "src/tools/zelkplay/core/storedoptions.h"
#include "src/tools/zelkplay/host/win32/win32host.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  zelkplay::Win32Host host(instance);
  zelkplay::OptionSources sources;
  sources.storedOptions = zelkplay::StoredOptions();
  sources.commandLine = commandLine ? commandLine : "";
  std::string text = zelkplay::BuildOptionString(sources);
  zelkplay::PlayerOptions options;
  if (!zelkplay::ParseOptions(text, nullptr, &options)) {
    host.MessageBox(zelkplay::kHelpTitle, zelkplay::HelpText(), zelkplay::Box::Help);
    return 1;
  }
  zelkplay::Player player(zelkplay::ZelkLibrary(), host, options, text);
  host.Attach(&player);
  return player.Run();
}
