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

// The order of the 32-bit groups (four luma bytes, or two widened chroma samples) that makes the
// lane-wise interleaves come out as pixels in address order: group d is taken from group
// 8 * bit 1 of d + 4 * bit 0 of d + d / 4.
ZELK_AVX512 inline __m512i StepOrder() {
  return _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
}
ZELK_AVX512 inline __m512i Ordered(__m512i order, __m512i x) {
  return _mm512_permutex2var_epi32(x, order, x);
}

}  // namespace avx512

struct Avx512Blocks {
  // Set up by each call that has a whole step to do, so that conversions of short runs never
  // touch the 512-bit registers.
  struct WideTerms {
    __m512i luma, chroma, offset, biasR, biasG, biasB, greenByte, order;

    ZELK_AVX512 explicit WideTerms(const DitherBias& d)
        : luma(_mm512_set1_epi16(lanes::kLumaFactor)),
          chroma(_mm512_set1_epi16(lanes::kChromaFactor)),
          offset(_mm512_set1_epi16(int16_t(lanes::kRangeOffset))),
          biasR(_mm512_set1_epi16(int16_t(d.words[kRed][0][0]))),
          biasG(_mm512_set1_epi16(int16_t(d.words[kGreen][0][0]))),
          biasB(_mm512_set1_epi16(int16_t(d.words[kBlue][0][0]))),
          greenByte(_mm512_set1_epi16(int16_t(0xFF00))),
          order(avx512::StepOrder()) {}
  };

  struct Terms {
    Avx2Blocks::Terms avx2;
    const DitherBias& dither;

    explicit Terms(const ConvertState& s) : avx2(s), dither(s.dither) {}
  };

  // Half 0 or 1 of a step, as in the AVX2 form but four 128-bit lanes wide.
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
      // Loaded in the step order: half 0's lanes then hold pixels 0-3 | 4-7 | 8-11 | 12-15 in
      // their low words and 16-19 | ... | 28-31 in their high words, half 1 the same from 32,
      // so each interleave below gives 16 pixels in address order.
      const __m512i y = Ordered(k.order, _mm512_loadu_si512(p.luma));
      const __m512i v = Ordered(
          k.order,
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.chromaV))));
      const __m512i u = Ordered(
          k.order,
          _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.chromaU))));
      const __m512i a = _mm512_mulhi_epi16(_mm512_slli_epi16(v, 5), k.chroma);
      const __m512i b = _mm512_mulhi_epi16(_mm512_slli_epi16(u, 4), k.chroma);
      // The biased chroma terms per sample, exactly as in the AVX2 form.
      const __m512i rc = _mm512_add_epi16(_mm512_add_epi16(a, a), k.biasR);
      const __m512i gc = _mm512_sub_epi16(_mm512_sub_epi16(k.biasG, a), b);
      const __m512i bc = _mm512_add_epi16(_mm512_add_epi16(_mm512_slli_epi16(b, 2), b), k.biasB);
      __m512i al = _mm512_setzero_si512();
      if constexpr (kAlpha) al = Ordered(k.order, _mm512_loadu_si512(p.alpha));
      __m512i q0, q1, q2, q3;
      WideHalf<0, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, q0, q1);
      WideHalf<1, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, q2, q3);
      // Each a whole cache line when the destination is aligned.
      _mm512_storeu_si512(p.dest, q0);
      _mm512_storeu_si512(p.dest + 64, q1);
      _mm512_storeu_si512(p.dest + 128, q2);
      _mm512_storeu_si512(p.dest + 192, q3);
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

}  // namespace zelk
#endif
