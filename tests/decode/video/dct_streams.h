// Building and reading small test streams for coefficient and residue blocks.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "sdk/decode/video/bitreader.h"
#include "sdk/encode/bitwriter.h"

namespace zelk::test {

// Bits in the order the reader takes them, first on the left; spaces only group them. A number
// of several bits is therefore written least significant bit first ("1000" is a 4-bit 1).
inline std::vector<uint8_t> BitStream(std::string_view bits) {
  enc::VideoBitWriter w;
  for (char c : bits) {
    if (c != ' ') w.PutBit(c == '1' ? 1 : 0);
  }
  return w.Bytes();
}

inline VideoBitReader ReaderOver(const std::vector<uint8_t>& bytes) {
  VideoBitReader r;
  r.Start(bytes.data(), bytes.size(), 0);
  return r;
}

inline size_t BitsConsumed(const VideoBitReader& r) {
  return r.WordPosition() * 8 - r.WordBits();
}

inline size_t BitLength(std::string_view bits) {
  size_t n = 0;
  for (char c : bits) n += c != ' ';
  return n;
}

}  // namespace zelk::test
