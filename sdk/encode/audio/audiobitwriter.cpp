/*
 * Packs fields into 32-bit words through a 64-bit accumulator and builds the block's field forms
 * on top of that. Put is the one way in: floats are turned into a field value first, and runs are
 * split into several Put calls.
 */
#include "sdk/encode/audio/audiobitwriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace zelk {

void AudioBitWriter::Put(uint32_t value, uint32_t bits) {
  if (bits == 0) return;
  // A shift by 32 would be undefined, so the full width skips the mask.
  const uint64_t masked = bits == 32 ? value : value & ((1u << bits) - 1);
  pending_ |= masked << count_;
  count_ += bits;
  // At most 31 bits wait before a Put, so 32 more still fit in 64, and one word at most is
  // completed.
  if (count_ >= 32) {
    words_.push_back(uint32_t(pending_));
    pending_ >>= 32;
    count_ -= 32;
  }
}

void AudioBitWriter::AlignToWord() {
  if (count_ != 0) Put(0, 32 - count_);
}

std::vector<uint8_t> AudioBitWriter::Bytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(words_.size() * 4 + 4);
  auto append = [&bytes](uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
  };
  for (uint32_t word : words_) append(word);
  if (count_ != 0) append(uint32_t(pending_));
  return bytes;
}

uint32_t AudioFloat29FieldFor(float value) {
  const double magnitude = std::fabs(double(value));
  const bool negative = value < 0;
  // The smallest exponent whose mantissa still fits keeps the most precision.
  for (uint32_t exponent = 0; exponent < 24; ++exponent) {
    // For 1.0, exponent 0 gives 2^23, which does not fit; exponent 1 gives 4194304, which does.
    const double mantissa = std::nearbyint(std::ldexp(magnitude, 23 - int(exponent)));
    if (mantissa < double(1u << 23))
      return AudioFloat29Field(uint32_t(mantissa), exponent, negative);
  }
  return AudioFloat29Field(0x7FFFFF, 23, negative);
}

void PutAudioRun(AudioBitWriter& writer, int runCode, uint32_t width, const int32_t* values,
                 uint32_t count) {
  writer.Put(runCode >= 0 ? 1 : 0, 1);
  if (runCode >= 0) writer.Put(uint32_t(runCode), 4);
  writer.Put(width, 4);
  if (width == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t magnitude = uint32_t(std::abs(values[i]));
    writer.Put(magnitude, width);
    if (magnitude != 0) writer.Put(values[i] < 0 ? 1 : 0, 1);
  }
}

void PutAudioRunsOfEight(AudioBitWriter& writer, const int32_t* values, uint32_t n) {
  // Starts at 2 because the first two coefficients are not part of the runs. The last run may be
  // shorter than 8.
  for (uint32_t i = 2; i < n; i += 8) {
    const uint32_t count = std::min(8u, n - i);
    uint32_t largest = 0;
    for (uint32_t j = 0; j < count; ++j)
      largest = std::max(largest, uint32_t(std::abs(values[i + j])));
    PutAudioRun(writer, -1, uint32_t(std::bit_width(largest)), values + i, count);
  }
}

}  // namespace zelk
