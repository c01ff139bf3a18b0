// The vector variant's blocks with AVX2: two 8-pixel blocks per step on sixteen 16-bit lanes, the
// same lane arithmetic as vectorlanes.h. Built for the processor at run time (target attribute),
// so the rest of the library needs no AVX2.
#pragma once
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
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

// Bytes 0-7 (half 0) or 8-15 (half 1) of each 128-bit lane, widened to 16 bits.
template <int kHalf>
ZELK_AVX2 inline __m256i HalfBytes(__m256i x) {
  return kHalf ? _mm256_unpackhi_epi8(x, _mm256_setzero_si256())
               : _mm256_unpacklo_epi8(x, _mm256_setzero_si256());
}

// 16-bit lanes 0-3 (half 0) or 4-7 (half 1) of each 128-bit lane, each repeated for a pair.
template <int kHalf>
ZELK_AVX2 inline __m256i HalfPairs(__m256i x) {
  return kHalf ? _mm256_unpackhi_epi16(x, x) : _mm256_unpacklo_epi16(x, x);
}

// The channel from the luma term and its biased chroma term, reduced to 8 bits (the 24/32-bit
// formats' reduction shift).
ZELK_AVX2 inline __m256i Finish(__m256i y1, __m256i chromaBias, __m256i offset) {
  return _mm256_srli_epi16(_mm256_subs_epu16(_mm256_adds_epi16(y1, chromaBias), offset), 4);
}

}  // namespace avx2

struct Avx2Blocks {
  // 24/32-bit pixels, 32 per step, blue at bit 0 or 16, 8-bit channels (reduction shift 4) and
  // 8-bit alpha. The channels end up in 16-bit lanes as bytes already (the unsigned saturation
  // and the shift leave 0..255), so two ORs and two interleaves build the pixels. A
  // step's lanes hold pixels 0-7 | 16-23 and 8-15 | 24-31 (the chroma terms spread to match);
  // each 128-bit half is stored where it belongs, in address order.
  struct WideTerms {
    __m256i luma, chroma, offset, biasR, biasG, biasB;
  };

  // Half 0 or 1 of a step: y, alpha as loaded; rc, gc, bc the biased chroma terms per sample.
  template <int kHalf, bool kAlpha, bool kBlueLow>
  ZELK_AVX2 static void WideHalf(const WideTerms& k, __m256i y, __m256i al, __m256i rc, __m256i gc,
                                 __m256i bc, __m256i& q0, __m256i& q1) {
    using namespace avx2;
    const __m256i y1 = _mm256_mulhi_epi16(_mm256_slli_epi16(HalfBytes<kHalf>(y), 6), k.luma);
    const __m256i r = Finish(y1, HalfPairs<kHalf>(rc), k.offset);
    const __m256i g = Finish(y1, HalfPairs<kHalf>(gc), k.offset);
    const __m256i bl = Finish(y1, HalfPairs<kHalf>(bc), k.offset);
    __m256i high = kBlueLow ? r : bl;
    if constexpr (kAlpha) high = _mm256_or_si256(high, _mm256_slli_epi16(HalfBytes<kHalf>(al), 8));
    const __m256i low = _mm256_or_si256(kBlueLow ? bl : r, _mm256_slli_epi16(g, 8));
    q0 = _mm256_unpacklo_epi16(low, high);
    q1 = _mm256_unpackhi_epi16(low, high);
  }

  template <bool kAlpha, bool kBlueLow>
  ZELK_AVX2 static void Wide32(RowPointers& row, const WideTerms& k, uint32_t steps) {
    using namespace avx2;
    RowPointers p = row;
    for (; steps; --steps) {
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.luma));
      const __m256i v =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.chromaV)));
      const __m256i u =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p.chromaU)));
      const __m256i a = _mm256_mulhi_epi16(_mm256_slli_epi16(v, 5), k.chroma);
      const __m256i b = _mm256_mulhi_epi16(_mm256_slli_epi16(u, 4), k.chroma);
      // Per chroma sample the chroma term with the channel's bias: 2a + red bias, green bias -
      // a - b, 5b + blue bias. The 24/32-bit formats do not dither, so the bias is the same for
      // both pixels of a pair, and none of these sums leaves 16 bits; the saturating add of the
      // luma term then gives exactly the lane arithmetic's (y1 + term) + bias.
      const __m256i rc = _mm256_add_epi16(_mm256_add_epi16(a, a), k.biasR);
      const __m256i gc = _mm256_sub_epi16(_mm256_sub_epi16(k.biasG, a), b);
      const __m256i bc = _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(b, 2), b), k.biasB);
      __m256i al = _mm256_setzero_si256();
      if constexpr (kAlpha) al = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.alpha));
      // Half 0 gives pixels 0-3 | 16-19 and 4-7 | 20-23, half 1 the same shifted by 8.
      __m256i q0, q1, q2, q3;
      WideHalf<0, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, q0, q1);
      WideHalf<1, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, q2, q3);
      const auto put = [&](int at, __m128i px) ZELK_AVX2 {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.dest + at), px);
      };
      put(0, _mm256_castsi256_si128(q0));
      put(16, _mm256_castsi256_si128(q1));
      put(32, _mm256_castsi256_si128(q2));
      put(48, _mm256_castsi256_si128(q3));
      put(64, _mm256_extracti128_si256(q0, 1));
      put(80, _mm256_extracti128_si256(q1, 1));
      put(96, _mm256_extracti128_si256(q2, 1));
      put(112, _mm256_extracti128_si256(q3, 1));
      p.dest += 128;
      p.luma += 32;
      p.alpha += 32;
      p.chromaV += 16;
      p.chromaU += 16;
    }
    row = p;
  }

  // What the blocks of one conversion's format need, set up once per kernel call.
  struct Terms {
    Sse2Blocks::Terms narrow;
    WideTerms wide;
    __m256i luma, chroma, offset, biasR, biasG, biasB;

    ZELK_AVX2 explicit Terms(const ConvertState& s)
        : narrow(s),
          wide{_mm256_set1_epi16(lanes::kLumaFactor),
               _mm256_set1_epi16(lanes::kChromaFactor),
               _mm256_set1_epi16(int16_t(lanes::kRangeOffset)),
               _mm256_set1_epi16(int16_t(s.dither.words[kRed][0][0])),
               _mm256_set1_epi16(int16_t(s.dither.words[kGreen][0][0])),
               _mm256_set1_epi16(int16_t(s.dither.words[kBlue][0][0]))},
          luma(wide.luma),
          chroma(wide.chroma),
          offset(wide.offset),
          biasR(avx2::BiasWord(s.dither, kRed)),
          biasG(avx2::BiasWord(s.dither, kGreen)),
          biasB(avx2::BiasWord(s.dither, kBlue)) {}
  };

  template <typename Pixel, bool kAlpha>
  ZELK_AVX2 static void Rgb(const Terms& t, uint32_t x, uint8_t* dest, const uint8_t* luma,
                            const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                            uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    if constexpr (sizeof(Pixel) == 4) {
      // A changed block on its own is too short for a whole step; the 16-pixel steps set up
      // less, and run inline here rather than through another call.
      const bool blueLow = t.narrow.blueLow;
      if (blocks < 4) {
        blueLow ? Sse2Blocks::Wide16<kAlpha, true>(p, t.narrow.wide, blocks / 2)
                : Sse2Blocks::Wide16<kAlpha, false>(p, t.narrow.wide, blocks / 2);
        blocks &= 1;
      } else {
        blueLow ? Wide32<kAlpha, true>(p, t.wide, blocks / 4)
                : Wide32<kAlpha, false>(p, t.wide, blocks / 4);
        blocks &= 3;
      }
      if (!blocks) return;
    }
    using namespace avx2;
    const __m256i kLuma = t.luma, kChroma = t.chroma, kOffset = t.offset;
    const __m256i biasR = t.biasR, biasG = t.biasG, biasB = t.biasB;
    const __m256i zero = _mm256_setzero_si256();
    const Sse2Blocks::Terms& n = t.narrow;
    const __m128i rs = n.redShift, gs = n.greenShift, bs = n.blueShift, as = n.alphaShift;
    const __m128i rp = n.redPos, gp = n.greenPos, bp = n.bluePos, ap = n.alphaPos;
    const bool blueLow = n.blueLow;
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
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.dest),
                            _mm256_permute2x128_si256(q0, q1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.dest + 32),
                            _mm256_permute2x128_si256(q0, q1, 0x31));
      } else {
        __m256i px =
            _mm256_or_si256(_mm256_or_si256(_mm256_sll_epi16(r, rp), _mm256_sll_epi16(g, gp)),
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
    if (blocks & 1)
      Sse2Blocks::Rgb<Pixel, kAlpha>(t.narrow, x, p.dest, p.luma, p.chromaV, p.chromaU, p.alpha, 1);
  }

  // Rearranging bytes gains nothing from the wider registers.
  template <bool kUyvy>
  static void Yuv(const Terms& t, uint32_t x, uint8_t* dest, const uint8_t* luma,
                  const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                  uint32_t blocks) {
    Sse2Blocks::Yuv<kUyvy>(t.narrow, x, dest, luma, chromaV, chromaU, alpha, blocks);
  }
};

}  // namespace zelk
#endif
