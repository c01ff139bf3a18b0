/*
 * Writes a WAV header from a frame count given in advance, then converts the samples and passes
 * them on in small pieces. The WavWriter constructor has WavHeader check format and length before
 * a byte goes out. Write then counts the announced samples down, in as many calls as wanted, and
 * Finish succeeds only once that count is zero.
 */
#include "sdk/encode/media/wavwriter.h"

#include <stdexcept>

namespace zelk::enc {
namespace {

constexpr uint64_t kRiffLimit = 0xFFFFFFFFu;

// Takes four-letter literals only; the fifth char is the terminator and is not written. Both forms
// of Put move `at` past what they wrote.
void Put(uint8_t*& at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) *at++ = uint8_t(tag[i]);
}

void Put(uint8_t*& at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *at++ = uint8_t(value >> (8 * i));
}

uint32_t BlockAlign(const WavFormat& format) {
  return uint32_t(format.channels) * (format.bitsPerSample / 8);
}

void CheckFormat(const WavFormat& format) {
  if (format.channels != 1 && format.channels != 2) {
    throw std::invalid_argument("WAV channels must be 1 or 2");
  }
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
    throw std::invalid_argument("WAV samples must be 8 or 16 bits");
  }
  // The header stores bytes per second in 32 bits, so that product is limited too, and is formed
  // in 64 bits to keep it from wrapping. 16-bit stereo may go up to 1073741823 Hz.
  if (format.sampleRate == 0 || uint64_t(format.sampleRate) * BlockAlign(format) > kRiffLimit) {
    throw std::invalid_argument("WAV sample rate out of range");
  }
}

}  // namespace

uint64_t WavDataBytes(const WavFormat& format, uint64_t sampleFrames) {
  return sampleFrames * BlockAlign(format);
}

bool WavFits(const WavFormat& format, uint64_t sampleFrames) {
  // The RIFF size counts everything after its own word, the pad byte included.
  const uint64_t data = WavDataBytes(format, sampleFrames);
  // The frame count is tested as well because a huge one could wrap the product to a small size.
  // One 8-bit mono frame counts 1 + 1 + 36 = 38.
  return sampleFrames <= kRiffLimit && data + (data & 1) + kWavHeaderBytes - 8 <= kRiffLimit;
}

std::array<uint8_t, kWavHeaderBytes> WavHeader(const WavFormat& format, uint64_t sampleFrames) {
  CheckFormat(format);
  if (!WavFits(format, sampleFrames)) throw std::length_error("WAV data past the RIFF limit");
  const uint32_t data = uint32_t(WavDataBytes(format, sampleFrames));
  std::array<uint8_t, kWavHeaderBytes> header;
  uint8_t* at = header.data();
  Put(at, "RIFF");
  Put(at, uint32_t(kWavHeaderBytes - 8 + data + (data & 1)), 4);
  Put(at, "WAVE");
  Put(at, "fmt ");
  // The fields up to the "data" tag: 2 + 2 + 4 + 4 + 2 + 2 bytes.
  Put(at, 16, 4);
  Put(at, 1, 2);  // PCM
  Put(at, format.channels, 2);
  Put(at, format.sampleRate, 4);
  Put(at, format.sampleRate * BlockAlign(format), 4);
  Put(at, BlockAlign(format), 2);
  Put(at, format.bitsPerSample, 2);
  Put(at, "data");
  Put(at, data, 4);
  return header;
}

WavWriter::WavWriter(std::ostream& out, const WavFormat& format, uint64_t sampleFrames)
    : out_(out),
      format_(format),
      samplesLeft_(sampleFrames * format.channels),
      oddData_(WavDataBytes(format, sampleFrames) & 1) {
  // An enormous length may have wrapped the counts set above, but this call then throws before
  // anything is written.
  const auto header = WavHeader(format, sampleFrames);
  out_.write(reinterpret_cast<const char*>(header.data()), header.size());
}

void WavWriter::Write(std::span<const int16_t> samples) {
  // Counts single samples, not frames, and refuses the whole span before writing any of it.
  if (samples.size() > samplesLeft_) throw std::length_error("more samples than announced");
  samplesLeft_ -= samples.size();
  // Small chunks on the stack: no allocation however long the sound.
  uint8_t chunk[1024];
  size_t used = 0;
  for (const int16_t sample : samples) {
    if (format_.bitsPerSample == 8) {
      // -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
      chunk[used++] = uint8_t((sample >> 8) + 128);
    } else {
      chunk[used++] = uint8_t(sample);
      chunk[used++] = uint8_t(uint16_t(sample) >> 8);
    }
    // Keeps room for a two-byte sample: 16-bit sound is sent at 1024 bytes, 8-bit sound at 1023.
    if (used + 2 > sizeof chunk) {
      out_.write(reinterpret_cast<const char*>(chunk), std::streamsize(used));
      used = 0;
    }
  }
  out_.write(reinterpret_cast<const char*>(chunk), std::streamsize(used));
}

bool WavWriter::Finish() {
  if (samplesLeft_ != 0) return false;
  if (oddData_) out_.put(0);
  // Cleared so that a second Finish adds no second pad byte.
  oddData_ = false;
  out_.flush();
  return bool(out_);
}

}  // namespace zelk::enc
