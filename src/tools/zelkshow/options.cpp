/*
 * Reads the command line once from left to right and stores each accepted value straight into the
 * caller's Options. The first problem ends the pass with a message, so after a failure the options
 * may be partly filled. A repeated option keeps its last value, while a second movie name is an
 * error.
 */
#include "options.h"

#include <cstdlib>

namespace zelkshow {

const char kUsage[] =
    "usage: zelkshow MOVIE.zlk [--style N] [--scale N] [--frames N] [--loop]\n"
    "  --style N   blit style 0-10 (0: automatic)\n"
    "  --scale N   show the picture N times its size (1-8)\n"
    "  --frames N  stop after N frames\n"
    "  --loop      play again from the first frame until the window is closed\n";

namespace {

bool Number(const char* text, uint32_t low, uint32_t high, uint32_t* out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  // The end pointer stops at the first character that is not part of the number, so "3x" is
  // refused. Empty text needs its own test, since there the end pointer already sits on the
  // terminator.
  if (!*text || *end || v < low || v > high) return false;
  *out = uint32_t(v);
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = arg == "--style" || arg == "--scale" || arg == "--frames";
    // Checked before the branches below, so that their argv[++i] stays inside the array.
    if (valued && i + 1 >= argc) {
      *error = arg + " needs a value";
      return false;
    }
    if (arg == "--style") {
      if (!Number(argv[++i], 0, 10, &o->style)) return *error = "--style needs 0 to 10", false;
    } else if (arg == "--scale") {
      if (!Number(argv[++i], 1, 8, &o->scale)) return *error = "--scale needs 1 to 8", false;
    } else if (arg == "--frames") {
      if (!Number(argv[++i], 1, 0xFFFFFFFFu, &o->frames))
        return *error = "--frames needs a positive number", false;
    } else if (arg == "--loop") {
      o->loop = true;
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (o->movie.empty()) {
      o->movie = arg;
    } else {
      *error = "only one movie";
      return false;
    }
  }
  if (o->movie.empty()) *error = "no movie named";
  return !o->movie.empty();
}

}  // namespace zelkshow
