// zelkenc's command line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  char layout = 'i';  // the file version letter
  uint32_t scaleMode = 0;
  uint32_t quality = 60;     // 1 (smallest) to 100 (best)
  uint64_t bitrate = 0;      // bytes per second; 0 = constant quality
  uint32_t maxFrames = 0;    // 0 = every picture of the input
  uint32_t threads = 0;      // 0 = every core the process may use
  uint32_t keyInterval = 0;  // 0 = ten seconds' worth of frames
  zelk::enc::Preset preset = zelk::enc::Preset::kMedium;
  zelk::enc::AudioVariant audioVariant = zelk::enc::AudioVariant::Dct;
  uint32_t audioQuality = zelk::enc::kAudioQualityDefault;
  bool quiet = false;
  bool help = false;
  bool showVersion = false;
};

extern const char kUsage[];

// Throws std::invalid_argument with a message for a bad command line.
Options ParseOptions(int argc, char** argv);

// A frame rate "N", "N/D" or a decimal such as "29.97", which means the NTSC-style 30000/1001
// when it is one of those rates rounded. Throws std::invalid_argument.
void ParseRate(std::string_view text, uint32_t* num, uint32_t* den);
// A data rate in kbit/s: "800", "800k", "2.5M", or bytes per second with a B suffix ("100000B").
// Returns bytes per second. Throws std::invalid_argument.
uint64_t ParseBitrate(std::string_view text);

}  // namespace zelkenc
