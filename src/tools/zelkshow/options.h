// zelkshow's command line.
#pragma once
#include <cstdint>
#include <string>

namespace zelkshow {

struct Options {
  std::string movie;
  uint32_t style = 0;   // blit style number, 0-10
  uint32_t scale = 1;   // the picture shown at scale × its size
  uint32_t frames = 0;  // stop after this many frames; 0: once through the movie
  bool loop = false;    // play again from frame 1 until the window closes
};

// False with a message for a command line that cannot be used.
bool ParseOptions(int argc, char** argv, Options* out, std::string* error);
extern const char kUsage[];

}  // namespace zelkshow
