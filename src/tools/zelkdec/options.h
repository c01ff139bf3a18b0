// The command line of zelkdec.
#pragma once
#include <cstdint>
#include <string>

namespace zelkdec {

enum class Md5Mode { kNone, kStream, kFrames };

struct Options {
  std::string input;
  std::string y4mPath;      // empty: none; "-": standard output
  std::string alphaPath;    // empty: alpha is not decoded
  std::string percentPath;  // empty: none
  std::string pngPattern;   // empty: none; else a name with one %d for the frame number
  std::string ppmPattern;
  std::string wavPath;  // empty: none; one track's sound
  std::string wavDir;   // empty: none; every track's sound, one file each
  uint32_t track = 0;   // the track id for wavPath, when hasTrack
  bool hasTrack = false;
  uint32_t frames = 0;   // 0: every frame
  uint32_t threads = 1;  // 1 or 2
  Md5Mode md5 = Md5Mode::kNone;
  bool help = false;
  bool version = false;
};

// False with a message in *error when the arguments do not make sense.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

extern const char kUsage[];

}  // namespace zelkdec
