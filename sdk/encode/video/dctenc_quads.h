// What the coefficient bit count needs of a block: for each group of four coded values (a 2x2
// square of the block, by the coding order) the OR of their magnitudes and how many are nonzero.
// The DC, never coded with the others, counts as zero.
#pragma once
#include <cstdint>

#include "platform/nuvcpu.h"
#include "sdk/decode/video/dct.h"

namespace zelk::enc {

struct QuadLevels {
  uint32_t bits[16];  // by group, in coding order
  uint32_t nonzero[16];
};

namespace quads_detail {

// The group of four that starts at coded index 4q covers the 2x2 square holding its first
// position; squares are numbered row * 4 + column of the 4x4 grid of squares.
constexpr uint8_t SquareOf(uint32_t q) {
  const uint32_t pos = CoeffScan[4 * q];
  return static_cast<uint8_t>((pos / 16) * 4 + (pos % 8) / 2);
}

inline constexpr uint8_t kGroupSquare[16] = {
    SquareOf(0),  SquareOf(1),  SquareOf(2),  SquareOf(3), SquareOf(4),  SquareOf(5),
    SquareOf(6),  SquareOf(7),  SquareOf(8),  SquareOf(9), SquareOf(10), SquareOf(11),
    SquareOf(12), SquareOf(13), SquareOf(14), SquareOf(15)};

void SummariseQuadsScalar(const int16_t block[64], QuadLevels& out);
#if defined(__SSE2__)
void SummariseQuadsSse2(const int16_t block[64], QuadLevels& out);
#endif

}  // namespace quads_detail

inline void SummariseQuads(const int16_t block[64], QuadLevels& out) {
#if defined(__SSE2__)
  if (NuvCpuFeatures() & NUV_CPU_SSE2) return quads_detail::SummariseQuadsSse2(block, out);
#endif
  quads_detail::SummariseQuadsScalar(block, out);
}

}  // namespace zelk::enc
