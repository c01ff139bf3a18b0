// Reads PCM WAV files (RIFF WAVE, format tag 1 or the extensible form of it): 8- or 16-bit
// samples, mono or stereo, any rate from 1 to 65535 Hz. Anything else, and any damage that
// leaves the sound unknown, is a WavError whose text starts with the file's name.
#pragma once
#include <array>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

#include "sdk/encode/audio/pcmsource.h"

namespace zelk::enc {

class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WavInfo {
  uint32_t sampleRate = 0;
  uint32_t channels = 0;       // 1 or 2
  uint32_t bitsPerSample = 0;  // 8 or 16
  uint64_t sampleFrames = 0;   // as the data chunk says; for a stream of unknown length, what
                               // the rest of the file holds when it can be measured, else 0
};

// Hands out the sound as interleaved signed 16-bit samples; 8-bit samples (unsigned in the file)
// become their value − 128 times 256.
class WavReader : public PcmSource {
 public:
  // Opens the file and reads its headers.
  explicit WavReader(const std::string& path);
  // Reads from a stream at the start of a WAV file; `name` names it in errors.
  WavReader(std::istream& in, std::string name);

  const WavInfo& info() const { return info_; }

  // Throws WavError when the file ends before the sound its header announced.
  size_t Read(int16_t* out, size_t frames) override;

 private:
  [[noreturn]] void Fail(const std::string& reason) const;
  void ReadHeaders();
  void ReadFormat(uint32_t chunkBytes);
  bool ReadBytes(void* to, size_t bytes);
  void Skip(uint64_t bytes);

  std::unique_ptr<std::ifstream> file_;
  std::istream* in_;
  std::string name_;
  WavInfo info_;
  uint32_t blockAlign_ = 0;
  bool lengthKnown_ = true;  // false: the data chunk runs to the end of the file
  uint64_t framesLeft_ = 0;
  std::array<uint8_t, 4096> bytes_{};
};

}  // namespace zelk::enc
