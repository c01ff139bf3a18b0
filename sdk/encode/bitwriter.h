// Writes bit streams that VideoBitReader reads back: values least significant bit first, packed
// from bit 0 of little-endian 32-bit words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelk::enc {

class VideoBitWriter {
 public:
  // The low n bits of value, n from 0 to 32.
  void Put(uint32_t value, uint32_t n);
  void PutBit(uint32_t bit) { Put(bit & 1, 1); }

  // Empties the writer and keeps its storage, so a reused writer allocates nothing.
  void Clear() {
    words_.clear();
    pending_ = 0;
    count_ = 0;
  }

  // Every bit of other, in order.
  void Append(const VideoBitWriter& other);

  // Bits written so far.
  size_t BitCount() const { return words_.size() * 32 + count_; }

  // The stream, its last word padded with zero bits; the writer keeps its contents.
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint32_t> words_;  // whole words
  uint64_t pending_ = 0;         // bits not yet forming a whole word
  uint32_t count_ = 0;
};

}  // namespace zelk::enc
