// The vector variant's blocks with AVX-512 (F and BW): the 24/32-bit formats' runs of 64 pixels
// on thirty-two 16-bit lanes, with the same lane arithmetic as vectorlanes.h; shorter pieces and
// the other formats go to the AVX2 blocks. Built for the processor at run time, like them.
#pragma once
#include "sdk/decode/convert/avx2blocks.h"
#if defined(ZELK_HAVE_AVX2_BLOCKS)
#define ZELK_HAVE_AVX512_BLOCKS 1

#define ZELK_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))

namespace zelk {

namespace avx512 {

// Bytes 0-7 (half 0) or 8-15 (half 1) of each 128-bit lane, widened to 16 bits.
template <int kHalf>
ZELK_AVX512 inline __m512i HalfBytes(__m512i x) {
  return kHalf ? _mm512_unpackhi_epi8(x, _mm512_setzero_si512())
               : _mm512_unpacklo_epi8(x, _mm512_setzero_si512());
}

// 16-bit lanes 0-3 (half 0) or 4-7 (half 1) of each 128-bit lane, each repeated for a pair.
template <int kHalf>
ZELK_AVX512 inline __m512i HalfPairs(__m512i x) {
  return kHalf ? _mm512_unpackhi_epi16(x, x) : _mm512_unpacklo_epi16(x, x);
}

// A channel before its reduction shift: 0..4095 (the signed saturation stops at 32767).
ZELK_AVX512 inline __m512i Sum(__m512i y1, __m512i chromaBias, __m512i offset) {
  return _mm512_subs_epu16(_mm512_adds_epi16(y1, chromaBias), offset);
}

// 64-bit lane picks from two registers (8 + i is lane i of the second).
ZELK_AVX512 inline __m512i Lanes(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f,
                                 int64_t g, int64_t h) {
  return _mm512_set_epi64(h, g, f, e, d, c, b, a);
}

// The 64-bit lanes of a and b that `lanes` names.
ZELK_AVX512 inline __m512i Pick(__m512i a, __m512i lanes, __m512i b) {
  return _mm512_permutex2var_epi64(a, lanes, b);
}

}  // namespace avx512

struct Avx512Blocks {
  // Set up by each call that has a whole step to do, so that conversions of short runs never
  // touch the 512-bit registers.
  struct WideTerms {
    __m512i luma, chroma, offset, biasR, biasG, biasB, greenByte;
    __m512i firstHalves, secondHalves, evenLanes, oddLanes;  // the transpose's picks

    ZELK_AVX512 explicit WideTerms(const DitherBias& d)
        : luma(_mm512_set1_epi16(lanes::kLumaFactor)),
          chroma(_mm512_set1_epi16(lanes::kChromaFactor)),
          offset(_mm512_set1_epi16(int16_t(lanes::kRangeOffset))),
          biasR(_mm512_set1_epi16(int16_t(d.words[kRed][0][0]))),
          biasG(_mm512_set1_epi16(int16_t(d.words[kGreen][0][0]))),
          biasB(_mm512_set1_epi16(int16_t(d.words[kBlue][0][0]))),
          greenByte(_mm512_set1_epi16(int16_t(0xFF00))),
          firstHalves(avx512::Lanes(0, 1, 2, 3, 8, 9, 10, 11)),
          secondHalves(avx512::Lanes(4, 5, 6, 7, 12, 13, 14, 15)),
          evenLanes(avx512::Lanes(0, 1, 4, 5, 8, 9, 12, 13)),
          oddLanes(avx512::Lanes(2, 3, 6, 7, 10, 11, 14, 15)) {}
  };

  struct Terms {
    Avx2Blocks::Terms avx2;
    const DitherBias& dither;

    explicit Terms(const ConvertState& s) : avx2(s), dither(s.dither) {}
  };

  // Half 0 or 1 of a step, as in the AVX2 form but four 128-bit lanes wide: the lanes hold
  // pixels 0-3 | 16-19 | 32-35 | 48-51 (q0), 4-7 | 20-23 | ... (q1), and so on.
  template <int kHalf, bool kAlpha, bool kBlueLow>
  ZELK_AVX512 static void WideHalf(const WideTerms& k, __m512i y, __m512i al, __m512i rc,
                                   __m512i gc, __m512i bc, __m512i& q0, __m512i& q1) {
    using namespace avx512;
    const __m512i y1 = _mm512_mulhi_epi16(_mm512_slli_epi16(HalfBytes<kHalf>(y), 6), k.luma);
    const __m512i r = Sum(y1, HalfPairs<kHalf>(rc), k.offset);
    const __m512i g = Sum(y1, HalfPairs<kHalf>(gc), k.offset);
    const __m512i bl = Sum(y1, HalfPairs<kHalf>(bc), k.offset);
    // Green's byte is (g >> 4) << 8 = (g << 4) & 0xFF00; one ternary operation merges it with
    // the low channel (0xEA: a & b | c).
    const __m512i low = _mm512_ternarylogic_epi32(_mm512_slli_epi16(g, 4), k.greenByte,
                                                  _mm512_srli_epi16(kBlueLow ? bl : r, 4), 0xEA);
    __m512i high = _mm512_srli_epi16(kBlueLow ? r : bl, 4);
    if constexpr (kAlpha) high = _mm512_or_si512(high, _mm512_slli_epi16(HalfBytes<kHalf>(al), 8));
    q0 = _mm512_unpacklo_epi16(low, high);
    q1 = _mm512_unpackhi_epi16(low, high);
  }

  template <bool kAlpha, bool kBlueLow>
  ZELK_AVX512 static void Wide64(RowPointers& row, const WideTerms& k, uint32_t steps) {
    using namespace avx512;
    RowPointers p = row;
    for (; steps; --steps) {
      const __m512i y = _mm512_loadu_si512(p.luma);
      const __m512i v =
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.chromaV)));
      const __m512i u =
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.chromaU)));
      const __m512i a = _mm512_mulhi_epi16(_mm512_slli_epi16(v, 5), k.chroma);
      const __m512i b = _mm512_mulhi_epi16(_mm512_slli_epi16(u, 4), k.chroma);
      // The biased chroma terms per sample, exactly as in the AVX2 form.
      const __m512i rc = _mm512_add_epi16(_mm512_add_epi16(a, a), k.biasR);
      const __m512i gc = _mm512_sub_epi16(_mm512_sub_epi16(k.biasG, a), b);
      const __m512i bc = _mm512_add_epi16(_mm512_add_epi16(_mm512_slli_epi16(b, 2), b), k.biasB);
      __m512i al = _mm512_setzero_si512();
      if constexpr (kAlpha) al = _mm512_loadu_si512(p.alpha);
      __m512i q0, q1, q2, q3;
      WideHalf<0, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, q0, q1);
      WideHalf<1, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, q2, q3);
      // Lane j of q0..q3 holds pixels 16j + 0-3, 4-7, 8-11, 12-15: a 4x4 transpose of the
      // 128-bit lanes puts each 16 pixels into one register, stored as a whole cache line.
      const __m512i t0 = Pick(q0, k.firstHalves, q1), t1 = Pick(q0, k.secondHalves, q1);
      const __m512i t2 = Pick(q2, k.firstHalves, q3), t3 = Pick(q2, k.secondHalves, q3);
      _mm512_storeu_si512(p.dest, Pick(t0, k.evenLanes, t2));
      _mm512_storeu_si512(p.dest + 64, Pick(t0, k.oddLanes, t2));
      _mm512_storeu_si512(p.dest + 128, Pick(t1, k.evenLanes, t3));
      _mm512_storeu_si512(p.dest + 192, Pick(t1, k.oddLanes, t3));
      p.dest += 256;
      p.luma += 64;
      p.alpha += 64;
      p.chromaV += 32;
      p.chromaU += 32;
    }
    row = p;
  }

  template <typename Pixel, bool kAlpha>
  ZELK_AVX512 static void Rgb(const Terms& t, uint32_t x, uint8_t* dest, const uint8_t* luma,
                              const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                              uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    if constexpr (sizeof(Pixel) == 4) {
      if (blocks >= 8) {
        const WideTerms k(t.dither);
        t.avx2.narrow.blueLow ? Wide64<kAlpha, true>(p, k, blocks / 8)
                              : Wide64<kAlpha, false>(p, k, blocks / 8);
        blocks &= 7;
        if (!blocks) return;
      }
    }
    Avx2Blocks::Rgb<Pixel, kAlpha>(t.avx2, x, p.dest, p.luma, p.chromaV, p.chromaU, p.alpha,
                                   blocks);
  }

  template <bool kUyvy>
  static void Yuv(const Terms& t, uint32_t x, uint8_t* dest, const uint8_t* luma,
                  const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                  uint32_t blocks) {
    Avx2Blocks::Yuv<kUyvy>(t.avx2, x, dest, luma, chromaV, chromaU, alpha, blocks);
  }
};

// Whether this processor runs the AVX-512 blocks.
inline bool ProcessorHasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

}  // namespace zelk
#endif
