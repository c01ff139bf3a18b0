// Pixel measures on 8x8 and 16x16 blocks used by the block decisions.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "platform/nuvcpu.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelk::enc {

namespace blockmath_detail {

inline uint32_t SseScalar(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch,
                          uint32_t n) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < n; ++r, a += aPitch, b += bPitch)
    for (uint32_t c = 0; c < n; ++c) {
      const int d = int(a[c]) - int(b[c]);
      sum += uint32_t(d * d);
    }
  return sum;
}

inline uint32_t SadScalar(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch) {
  uint32_t sum = 0;
  for (uint32_t r = 0; r < 8; ++r, a += aPitch, b += bPitch)
    for (uint32_t c = 0; c < 8; ++c) sum += uint32_t(std::abs(int(a[c]) - int(b[c])));
  return sum;
}

#if defined(__SSE2__)
// n is 8 or 16: rows of 8 pixels at a time, widened to 16 bits and squared in pairs.
inline uint32_t SseSse2(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch,
                        uint32_t n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (uint32_t r = 0; r < n; ++r, a += aPitch, b += bPitch)
    for (uint32_t c = 0; c < n; c += 8) {
      const __m128i x =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + c)), zero);
      const __m128i y =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + c)), zero);
      const __m128i d = _mm_sub_epi16(x, y);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(d, d));
    }
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
  acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
  return uint32_t(_mm_cvtsi128_si32(acc));
}

inline uint32_t SadSse2(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch) {
  __m128i acc = _mm_setzero_si128();
  for (uint32_t r = 0; r < 8; r += 2, a += 2 * aPitch, b += 2 * bPitch) {
    const __m128i x =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + aPitch)));
    const __m128i y =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + bPitch)));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(x, y));
  }
  return uint32_t(_mm_cvtsi128_si32(acc) + _mm_extract_epi16(acc, 4));
}
#endif

}  // namespace blockmath_detail

// Sum of squared differences of an n x n block, n 8 or 16.
inline uint32_t BlockSse(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch,
                         uint32_t n = 8) {
#if defined(__SSE2__)
  if (NuvCpuFeatures() & NUV_CPU_SSE2) return blockmath_detail::SseSse2(a, aPitch, b, bPitch, n);
#endif
  return blockmath_detail::SseScalar(a, aPitch, b, bPitch, n);
}

// Sum of absolute differences of an 8x8 block.
inline uint32_t BlockSad(const uint8_t* a, uint32_t aPitch, const uint8_t* b, uint32_t bPitch) {
#if defined(__SSE2__)
  if (NuvCpuFeatures() & NUV_CPU_SSE2) return blockmath_detail::SadSse2(a, aPitch, b, bPitch);
#endif
  return blockmath_detail::SadScalar(a, aPitch, b, bPitch);
}

// A 16x16 area averaged down to 8x8 (rounded), 8 bytes a row.
inline void Downsample16(const uint8_t* src, uint32_t pitch, uint8_t out[64]) {
  for (uint32_t r = 0; r < 8; ++r)
    for (uint32_t c = 0; c < 8; ++c) {
      const uint8_t* p = src + 2 * r * pitch + 2 * c;
      out[r * 8 + c] = uint8_t((p[0] + p[1] + p[pitch] + p[pitch + 1] + 2) >> 2);
    }
}

// An 8x8 block (8 bytes a row) drawn at double size into a 16x16 area.
inline void Upsample8(const uint8_t in[64], uint8_t* dst, uint32_t pitch) {
  for (uint32_t r = 0; r < 16; ++r)
    for (uint32_t c = 0; c < 16; ++c) dst[r * pitch + c] = in[(r / 2) * 8 + c / 2];
}

}  // namespace zelk::enc
