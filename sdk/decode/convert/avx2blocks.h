// The vector variant's blocks with AVX2: two 8-pixel blocks per step on sixteen 16-bit lanes, the
// same lane arithmetic as vectorlanes.h. Built for the processor at run time (target attribute),
// so the rest of the library needs no AVX2.
#pragma once
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZELK_HAVE_AVX2_BLOCKS 1
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "sdk/decode/convert/sse2blocks.h"

#define ZELK_AVX2 __attribute__((target("avx2")))

namespace zelk {

namespace avx2 {

ZELK_AVX2 inline __m256i Sixteen(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Eight chroma samples, each repeated for the two pixels of its pair.
ZELK_AVX2 inline __m256i ChromaPairs(const uint8_t* p) {
  const __m256i c = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  return _mm256_or_si256(c, _mm256_slli_epi32(c, 16));
}

ZELK_AVX2 inline __m256i BiasWord(const DitherBias& d, int c) {
  uint64_t w;
  std::memcpy(&w, d.words[c][0], 8);
  return _mm256_set1_epi64x(int64_t(w));
}

}  // namespace avx2

struct Avx2Blocks {
  template <typename Pixel, bool kAlpha>
  ZELK_AVX2 static void Rgb(RowPointers& p, const ConvertState& s, uint32_t x, uint32_t blocks) {
    using namespace avx2;
    const ChannelLayout& l = s.layout;
    const __m256i kLuma = _mm256_set1_epi16(lanes::kLumaFactor);
    const __m256i kChroma = _mm256_set1_epi16(lanes::kChromaFactor);
    const __m256i kOffset = _mm256_set1_epi16(int16_t(lanes::kRangeOffset));
    const __m256i biasR = BiasWord(s.dither, kRed), biasG = BiasWord(s.dither, kGreen);
    const __m256i biasB = BiasWord(s.dither, kBlue);
    const __m256i zero = _mm256_setzero_si256();
    const __m128i rs = sse2::Count(l.redShift), gs = sse2::Count(l.greenShift);
    const __m128i bs = sse2::Count(l.blueShift), as = sse2::Count(l.alphaShift);
    const __m128i rp = sse2::Count(l.redPos), gp = sse2::Count(l.greenPos);
    const __m128i bp = sse2::Count(l.bluePos), ap = sse2::Count(l.alphaPos);
    const bool blueLow = l.bluePos == 0;
    for (uint32_t i = 0; i + 2 <= blocks; i += 2) {
      const __m256i y1 = _mm256_mulhi_epi16(_mm256_slli_epi16(Sixteen(p.luma), 6), kLuma);
      const __m256i a = _mm256_mulhi_epi16(_mm256_slli_epi16(ChromaPairs(p.chromaV), 5), kChroma);
      const __m256i b = _mm256_mulhi_epi16(_mm256_slli_epi16(ChromaPairs(p.chromaU), 4), kChroma);
      __m256i r = _mm256_add_epi16(y1, _mm256_add_epi16(a, a));
      __m256i g = _mm256_sub_epi16(_mm256_sub_epi16(y1, a), b);
      __m256i bl = _mm256_add_epi16(y1, _mm256_add_epi16(_mm256_slli_epi16(b, 2), b));
      r = _mm256_srl_epi16(_mm256_subs_epu16(_mm256_adds_epi16(r, biasR), kOffset), rs);
      g = _mm256_srl_epi16(_mm256_subs_epu16(_mm256_adds_epi16(g, biasG), kOffset), gs);
      bl = _mm256_srl_epi16(_mm256_subs_epu16(_mm256_adds_epi16(bl, biasB), kOffset), bs);
      __m256i al = zero;
      if constexpr (kAlpha) al = _mm256_srl_epi16(Sixteen(p.alpha), as);
      if constexpr (sizeof(Pixel) == 4) {
        // Per 128-bit half the same interleave as the SSE2 form; the halves hold pixels 0-3 and
        // 8-11, 4-7 and 12-15, put back in order by the final permutes.
        const __m256i c02 = blueLow ? _mm256_packus_epi16(bl, r) : _mm256_packus_epi16(r, bl);
        const __m256i c13 = _mm256_packus_epi16(g, al);
        const __m256i lo = _mm256_unpacklo_epi8(c02, c13), hi = _mm256_unpackhi_epi8(c02, c13);
        const __m256i q0 = _mm256_unpacklo_epi16(lo, hi), q1 = _mm256_unpackhi_epi16(lo, hi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.dest), _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.dest + 32),
                            _mm256_permute2x128_si256(q0, q1, 0x31));
      } else {
        __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_sll_epi16(r, rp), _mm256_sll_epi16(g, gp)),
                                     _mm256_sll_epi16(bl, bp));
        if constexpr (kAlpha) px = _mm256_or_si256(px, _mm256_sll_epi16(al, ap));
        if constexpr (sizeof(Pixel) == 2) {
          _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.dest), px);
        } else {
          const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(px, zero), 0x08);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p.dest), _mm256_castsi256_si128(packed));
        }
      }
      p.dest += 16 * sizeof(Pixel);
      p.luma += 16;
      p.alpha += 16;
      p.chromaV += 8;
      p.chromaU += 8;
    }
    if (blocks & 1) Sse2Blocks::Rgb<Pixel, kAlpha>(p, s, x, 1);
  }

  // Rearranging bytes gains nothing from the wider registers.
  template <bool kUyvy>
  static void Yuv(RowPointers& p, uint32_t x, uint32_t blocks) {
    Sse2Blocks::Yuv<kUyvy>(p, x, blocks);
  }
};

// Whether this processor runs the AVX2 blocks.
inline bool ProcessorHasAvx2() { return __builtin_cpu_supports("avx2"); }

}  // namespace zelk
#endif
