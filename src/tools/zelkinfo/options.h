// zelkinfo's command line.
#pragma once
#include <string>

namespace zelkinfo {

struct Options {
  std::string file;
  bool json = false;
  bool frames = false;
  bool help = false;
  bool version = false;
};

// False with a message for a command line that names no file, two files or an unknown switch.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

extern const char kUsage[];

}  // namespace zelkinfo
