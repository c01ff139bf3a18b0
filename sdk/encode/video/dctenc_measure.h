// The squared error the scaled intra search measures its trial blocks with.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zelk::enc {

// An 8x8 block drawn at double size against a 16x16 source.
inline uint32_t DoubledBlockError(const uint8_t recon[64], const uint8_t* source,
                                  ptrdiff_t sourcePitch) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < 16; ++r) {
    for (uint32_t c = 0; c < 16; ++c) {
      const int32_t d = int32_t{recon[(r / 2) * 8 + c / 2]} - source[r * sourcePitch + c];
      sum += static_cast<uint32_t>(d * d);
    }
  }
  return sum;
}

}  // namespace zelk::enc
