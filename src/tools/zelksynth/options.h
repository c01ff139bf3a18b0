// The zelksynth command line.
#pragma once
#include <cstdint>
#include <string>

namespace zelksynth {

struct Options {
  uint32_t width = 640, height = 360;
  uint32_t rateNum = 25, rateDen = 1;
  uint32_t frames = 150;  // six seconds at the default rate
  uint32_t sampleRate = 44100;
  std::string video, audio, alpha;  // audio and alpha may stay empty
  bool help = false;
  bool version = false;
};

extern const char kUsage[];

// Fills options from the arguments, or returns false with a message in error.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The sound that lasts as long as the pictures, to the nearest sample.
uint64_t SoundFrames(const Options& options);

}  // namespace zelksynth
