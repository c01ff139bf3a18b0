/*
 * Gathers bits in a 64-bit accumulator and moves the low 32 out as soon as they are complete, so
 * fewer than 32 stay pending between calls.
 */
#include "sdk/encode/bitwriter.h"

namespace zelk::enc {

void VideoBitWriter::Put(uint32_t value, uint32_t n) {
  if (n == 0) return;
  // A 32-bit shift by 32 is undefined, so a full word skips the mask.
  const uint64_t masked = n >= 32 ? value : value & ((1u << n) - 1);
  pending_ |= masked << count_;
  count_ += n;
  if (count_ >= 32) {
    words_.push_back(static_cast<uint32_t>(pending_));
    pending_ >>= 32;
    count_ -= 32;
  }
}

void VideoBitWriter::Append(const VideoBitWriter& other) {
  for (uint32_t w : other.words_) Put(w, 32);
  Put(static_cast<uint32_t>(other.pending_), other.count_);
}

std::vector<uint8_t> VideoBitWriter::Bytes() const {
  std::vector<uint8_t> out;
  out.reserve((words_.size() + 1) * 4);
  auto append = [&out](uint32_t w) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  };
  for (uint32_t w : words_) append(w);
  if (count_ != 0) append(static_cast<uint32_t>(pending_));
  return out;
}

}  // namespace zelk::enc
