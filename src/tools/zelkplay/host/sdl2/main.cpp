// zelkplay on Linux: builds the option string from the stored options and the arguments, shows
// the help text when it cannot be used, and plays the movies in an SDL2 window.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "src/tools/zelkplay/core/commandline.h"
#include "src/tools/zelkplay/core/helptext.h"
#include "src/tools/zelkplay/core/library.h"
#include "src/tools/zelkplay/core/options.h"
#include "src/tools/zelkplay/core/player.h"
#include "src/tools/zelkplay/core/storedoptions.h"
#include "src/tools/zelkplay/host/sdl2/sdlhost.h"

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

}  // namespace

int main(int argc, char** argv) {
  zelkplay::SdlHost host;
  zelkplay::OptionSources sources;
  sources.storedOptions = zelkplay::StoredOptions();
  sources.commandLine =
      zelkplay::JoinArguments(std::vector<std::string>(argv + 1, argv + argc), IsFileName);
  std::string text = zelkplay::BuildOptionString(sources);
  zelkplay::PlayerOptions options;
  if (!zelkplay::ParseOptions(text, nullptr, &options)) {
    host.MessageBox(zelkplay::kHelpTitle, zelkplay::HelpText(), zelkplay::Box::Help);
    return 1;
  }
  zelkplay::Player player(zelkplay::ZelkLibrary(), host, options, text);
  return player.Run();
}
