/*
 * Reads zelkinfo's command line in one pass into an Options record and holds the usage text.
 * Switches set flags, and the one argument that is no switch becomes the file. Whether a missing
 * file is an error can be judged only after the loop, since a later switch may excuse it.
 */
#include "options.h"

#include <string_view>

namespace zelkinfo {

const char kUsage[] =
    "Usage: zelkinfo FILE [--json] [--frames]\n"
    "Validates a Zelk movie as the library's open does and describes it. FILE may be - for\n"
    "standard input; a movie on a pipe is read whole first.\n"
    "\n"
    "Options:\n"
    "  --json     print the description as one JSON object, also for a file that cannot be\n"
    "             read ({\"file\": ..., \"error\": ...})\n"
    "  --frames   also list every frame: offset, size, key bit, per-track audio sizes\n"
    "  -h, --help this text\n"
    "  --version  the tool's and the library's version\n"
    "\n"
    "The peak data rate is the most bytes in any run of frames that lasts one second (the\n"
    "frame rate rounded to whole frames; a shorter movie has its bytes scaled to one second),\n"
    "in bytes per second at the movie's frame rate, as zelkenc's summary gives it.\n"
    "A track's sound is stored per frame in steps of 16 bytes of 16-bit PCM (8 mono or 4 stereo\n"
    "sample frames), so its decoded length is a whole number of steps (lengthStep in the JSON).\n"
    "Exit status: 0 for a sound movie; 1 with the library's message when the file is damaged\n"
    "or truncated, or when the report cannot be written; 2 for a wrong command line.\n";

// Clears *options first, so nothing from an earlier call survives. After a false return it may
// still hold the switches read before the bad argument; *error is written only then.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  *options = {};
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // From the first "--" on, every argument is a file name: "-- --json" names the file "--json",
    // and a second "--" is a name too.
    if (!onlyFiles && arg == "--") {
      onlyFiles = true;
    } else if (!onlyFiles && arg == "--json") {
      options->json = true;
    } else if (!onlyFiles && arg == "--frames") {
      options->frames = true;
    } else if (!onlyFiles && (arg == "--help" || arg == "-h")) {
      options->help = true;
    } else if (!onlyFiles && arg == "--version") {
      options->version = true;
    } else if (!onlyFiles && arg.size() > 1 && arg[0] == '-') {  // "-" is standard input
      *error = "unknown option " + std::string(arg);
      return false;
    } else if (!options->file.empty()) {
      *error = "only one file at a time";
      return false;
    } else {
      // An empty argument stores an empty name, so it counts as no file and a later name is still
      // accepted.
      options->file = arg;
    }
  }
  // Help and version need no file, but they don't cancel an error met in the loop: "--help
  // --bogus" still fails.
  if (options->file.empty() && !options->help && !options->version) {
    *error = "no file given";
    return false;
  }
  return true;
}

}  // namespace zelkinfo
