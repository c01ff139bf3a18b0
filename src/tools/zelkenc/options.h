// zelkenc's command line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/encode/audio/audioencoder.h"
#include "sdk/encode/video/enc/frameencoder.h"

namespace zelkenc {

struct AudioInput {
  std::string path;
  uint32_t trackId;
};

struct Options {
  std::string output;
  std::string video;
  std::string alpha;  // empty: no alpha plane
  std::vector<AudioInput> audio;
  std::optional<uint32_t> rateNum, rateDen;  // overrides the Y4M frame rate
  bool grey = false;
  char version = 'i';
  uint32_t scaleMode = 0;
  uint32_t quality = 60;     // 1 (smallest) to 100 (best)
  uint64_t bitrate = 0;      // bytes per second; 0 = constant quality
  uint32_t keyInterval = 0;  // 0 = ten seconds' worth of frames
  zelk::enc::Preset preset = zelk::enc::Preset::kMedium;
  zelk::enc::AudioVariant audioVariant = zelk::enc::AudioVariant::Dct;
  uint32_t audioQuality = zelk::enc::kAudioQualityDefault;
  bool quiet = false;
  bool help = false;
};

extern const char kUsage[];

// Throws std::invalid_argument with a message for a bad command line.
Options ParseOptions(int argc, char** argv);

}  // namespace zelkenc
