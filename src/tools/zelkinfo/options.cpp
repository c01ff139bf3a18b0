#include "options.h"

#include <string_view>

namespace zelkinfo {

const char kUsage[] =
    "usage: zelkinfo FILE [--json] [--frames]\n"
    "Validates a Zelk movie as the library's open does and describes it.\n"
    "  --json    print the description as one JSON object\n"
    "  --frames  also list every frame: offset, size, key bit, per-track audio sizes\n"
    "Exits 1 with the library's message when the file is damaged or truncated.\n";

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  *options = {};
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!onlyFiles && arg == "--") {
      onlyFiles = true;
    } else if (!onlyFiles && arg == "--json") {
      options->json = true;
    } else if (!onlyFiles && arg == "--frames") {
      options->frames = true;
    } else if (!onlyFiles && (arg == "--help" || arg == "-h")) {
      options->help = true;
    } else if (!onlyFiles && arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + std::string(arg);
      return false;
    } else if (!options->file.empty()) {
      *error = "only one file at a time";
      return false;
    } else {
      options->file = arg;
    }
  }
  if (options->file.empty() && !options->help) {
    *error = "no file given";
    return false;
  }
  return true;
}

}  // namespace zelkinfo
