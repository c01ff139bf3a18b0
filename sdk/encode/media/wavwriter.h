// Writes PCM WAV files (RIFF, format tag 1), the plain sound format that zelkenc reads.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <span>

namespace zelk::enc {

struct WavFormat {
  uint32_t sampleRate = 44100;
  uint16_t channels = 2;        // 1 or 2
  uint16_t bitsPerSample = 16;  // 8 (unsigned samples) or 16 (signed)
};

constexpr size_t kWavHeaderBytes = 44;

// The bytes of sampleFrames frames of sound, without the pad byte that an odd size takes.
uint64_t WavDataBytes(const WavFormat& format, uint64_t sampleFrames);
// Whether a file of that many frames fits the 32-bit RIFF sizes.
bool WavFits(const WavFormat& format, uint64_t sampleFrames);

// The RIFF, "fmt " and "data" headers for a file of sampleFrames frames.
std::array<uint8_t, kWavHeaderBytes> WavHeader(const WavFormat& format, uint64_t sampleFrames);

// The length is fixed up front so that the header is right from the first byte and the output
// needs no seeking (pipes work). Throws std::invalid_argument for a format it cannot write and
// std::length_error for a length past the RIFF limit.
class WavWriter {
 public:
  WavWriter(std::ostream& out, const WavFormat& format, uint64_t sampleFrames);
  // Interleaved 16-bit samples, channel by channel; 8-bit files keep the top 8 bits. Throws
  // std::length_error when they would run past the announced length.
  void Write(std::span<const int16_t> samples);
  // Pads the data to an even size. False when fewer frames came than announced or the stream
  // failed.
  bool Finish();

 private:
  std::ostream& out_;
  WavFormat format_;
  uint64_t samplesLeft_;
  bool oddData_;
};

}  // namespace zelk::enc
