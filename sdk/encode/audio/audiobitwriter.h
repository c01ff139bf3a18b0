// Writing the audio bitstream of a track packet: fields packed into little-endian 32-bit words
// from the low bits up, and the field forms of one block (29-bit floats, quantizer indices,
// coefficient runs).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelk {

class AudioBitWriter {
 public:
  // The low `bits` bits of value (bits ≤ 32).
  void Put(uint32_t value, uint32_t bits);
  // Pads the current word with zero bits; every block starts on a word.
  void AlignToWord();
  // The bytes written so far, the last word padded.
  std::vector<uint8_t> Bytes() const;
  uint64_t BitCount() const { return uint64_t(words_.size()) * 32 + count_; }
  // The complete words so far (all of them after AlignToWord).
  const std::vector<uint32_t>& Words() const { return words_; }
  // Starts over, keeping the memory, so that a writer reused per packet stops allocating.
  void Clear() {
    words_.clear();
    pending_ = 0;
    count_ = 0;
  }
  void Reserve(size_t words) { words_.reserve(words); }

 private:
  std::vector<uint32_t> words_;
  uint64_t pending_ = 0;
  uint32_t count_ = 0;  // bits in pending_, below 32
};

// A 29-bit float field: value = mantissa × 2^(exponent − 23), mantissa < 2^23, exponent < 32.
constexpr uint32_t AudioFloat29Field(uint32_t mantissa, uint32_t exponent, bool negative) {
  return (exponent & 31) | (mantissa & 0x7FFFFF) << 5 | uint32_t(negative) << 28;
}
// The field nearest to value (magnitudes of 2^23 and above saturate).
uint32_t AudioFloat29FieldFor(float value);

// One run: runCode −1 for the plain run of 8 coefficients, else the 4-bit code of a longer run.
// With width 0 the run is all zero and no values are written; else each value is written as a
// width-bit magnitude, followed by a sign bit when it is not 0.
void PutAudioRun(AudioBitWriter& writer, int runCode, uint32_t width, const int32_t* values,
                 uint32_t count);

// Runs of 8 over values[2 … n−1], each with the width its largest magnitude needs. The width
// field has 4 bits: magnitudes must stay below 32768.
void PutAudioRunsOfEight(AudioBitWriter& writer, const int32_t* values, uint32_t n);

}  // namespace zelk
