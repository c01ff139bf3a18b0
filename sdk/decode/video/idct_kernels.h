// The transform kernels: coefficients and a quantiser table in, 64 pixel bytes (row * 8 + column)
// out. Every vector kernel gives exactly the bytes of the scalar one.
#pragma once
#include <cstdint>

#include "platform/nuvcpu.h"
#include "sdk/decode/video/idct_avx2.h"

namespace zelk::idct_detail {

void IdctPixelsScalar(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]);

#if defined(__SSE2__)
void IdctPixelsSse2(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]);
#endif

// The kernel the entry points use, by the platform's feature word.
inline void IdctPixels(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]) {
#if defined(ZELK_HAVE_IDCT_AVX2)
  if (NuvCpuFeatures() & NUV_CPU_AVX2) return IdctPixelsAvx2(block, quant, pixels);
#endif
#if defined(__SSE2__)
  if (NuvCpuFeatures() & NUV_CPU_SSE2) return IdctPixelsSse2(block, quant, pixels);
#endif
  IdctPixelsScalar(block, quant, pixels);
}

}  // namespace zelk::idct_detail
