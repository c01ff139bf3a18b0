// The forward 8x8 transform of the encoder: the orthonormal DCT, in fixed point, whose inverse the
// decoder's dequantisation and integer transform compute (up to the quantiser step of each
// position). Inputs are pixels or prediction differences, -255 to 255.
#pragma once
#include <cstdint>

#include "platform/nuvcpu.h"

namespace zelk::enc {

// Outputs carry this many fraction bits: out = round(16 x orthonormal DCT).
inline constexpr int kForwardFractionBits = 4;

// in and out in block order (row * 8 + column; row is the vertical frequency of out).
void ForwardDct(const int16_t in[64], int32_t out[64]);

namespace fdct_detail {

void ForwardDctScalar(const int16_t in[64], int32_t out[64]);
#if defined(__SSE2__)
void ForwardDctSse2(const int16_t in[64], int32_t out[64]);
#endif

}  // namespace fdct_detail

inline void ForwardDct(const int16_t in[64], int32_t out[64]) {
#if defined(__SSE2__)
  if (NuvCpuFeatures() & NUV_CPU_SSE2) return fdct_detail::ForwardDctSse2(in, out);
#endif
  fdct_detail::ForwardDctScalar(in, out);
}

}  // namespace zelk::enc
