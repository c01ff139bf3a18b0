/*
 * Sorts a movie name into one of three forms and derives the window title. The forms are tested in
 * a fixed order, ":digits", then '|', then plain, and the two with an offset also set the open
 * flag for it.
 */
#include "src/tools/zelkplay/core/moviename.h"

#include "zelk/zelk.h"

namespace zelkplay {
namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Leading decimal digits, held at the largest 64-bit value.
uint64_t ReadOffset(const std::string& s) {
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    uint64_t d = static_cast<uint64_t>(c - '0');
    // The limit is tested before multiplying, so the value never wraps; once at the maximum it
    // stays there.
    v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
  }
  return v;
}

std::string WithExtension(const std::string& file) {
  size_t sep = file.find_last_of(":\\");
  size_t dot = file.rfind('.');
  // A dot counts only after the last ':' or '\': "a.b\film" becomes "a.b\film.zlk", while "film."
  // stays as it is.
  bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
  return hasExtension ? file : file + ".zlk";
}

}  // namespace

MovieName ResolveMovieName(const std::string& name) {
  MovieName m;
  // The whole rest must be digits, so ":12|5" falls through to the '|' form.
  if (name.size() > 1 && name[0] == ':' && AllDigits(name.substr(1))) {
    m.form = MovieName::InProgram;
    m.offset = ReadOffset(name.substr(1));
    m.openFlags = ZELK_OPEN_START_OFFSET;
    return m;
  }
  size_t bar = name.find('|');
  if (bar != std::string::npos) {
    m.form = MovieName::InFile;
    m.file = WithExtension(name.substr(0, bar));
    // Reading stops at the first other character: "a|12x" gives 12, and "a|x" gives 0.
    m.offset = ReadOffset(name.substr(bar + 1));
    m.openFlags = ZELK_OPEN_START_OFFSET;
    return m;
  }
  m.file = WithExtension(name);
  return m;
}

std::string WindowTitleFor(const std::string& name) {
  size_t sep = name.find_last_of(":/\\");
  return (sep == std::string::npos ? name : name.substr(sep + 1)) + " - Zelk Video Player";
}

}  // namespace zelkplay
