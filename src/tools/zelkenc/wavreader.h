// Reads PCM WAV files (8- or 16-bit, mono or stereo, up to 65535 Hz) as 16-bit sample frames.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>

#include "sdk/encode/audio/pcmsource.h"

namespace zelkenc {

class WavReader final : public zelk::enc::PcmSource {
 public:
  // Opens and checks the file. Throws std::runtime_error naming the file when it cannot be read
  // or is not a PCM WAV file the movie format can carry.
  explicit WavReader(const std::string& path);

  uint32_t sampleRate() const { return rate_; }
  uint32_t channels() const { return channels_; }
  uint32_t bitsPerSample() const { return bits_; }
  uint64_t frames() const { return frames_; }

  size_t Read(int16_t* out, size_t frames) override;

 private:
  std::ifstream in_;
  std::string path_;
  uint32_t rate_ = 0, channels_ = 0, bits_ = 0;
  uint64_t frames_ = 0, left_ = 0;
};

}  // namespace zelkenc
