// 8-pixel blocks of the vector variant with SSE2: the lane arithmetic of vectorlanes.h on eight
// 16-bit lanes at once.
#pragma once
#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "sdk/decode/convert/kernelgroups.h"
#include "sdk/decode/convert/vectorlanes.h"

namespace zelk {

namespace sse2 {

inline __m128i Load4(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return _mm_cvtsi32_si128(int(w));
}

// Four chroma samples widened to 16 bits, each repeated for the two pixels of its pair.
inline __m128i ChromaPairs(const uint8_t* p) {
  const __m128i c = _mm_unpacklo_epi8(Load4(p), _mm_setzero_si128());
  return _mm_unpacklo_epi16(c, c);
}

inline __m128i Eight(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                           _mm_setzero_si128());
}

// The current row's dither word repeated over eight lanes (blocks start at even columns).
inline __m128i BiasWord(const DitherBias& d, int c) {
  uint64_t w;
  std::memcpy(&w, d.words[c][0], 8);
  return _mm_set1_epi64x(int64_t(w));
}

struct Channels {
  __m128i r, g, b;
};

struct Constants {
  __m128i luma = _mm_set1_epi16(lanes::kLumaFactor);
  __m128i chroma = _mm_set1_epi16(lanes::kChromaFactor);
  __m128i offset = _mm_set1_epi16(int16_t(lanes::kRangeOffset));
  __m128i bias[3];
  explicit Constants(const DitherBias& d) {
    for (int c = 0; c < 3; ++c) bias[c] = BiasWord(d, c);
  }
};

inline Channels Pixels12(const RowPointers& p, const Constants& k) {
  const __m128i y1 = _mm_mulhi_epi16(_mm_slli_epi16(Eight(p.luma), 6), k.luma);
  const __m128i a = _mm_mulhi_epi16(_mm_slli_epi16(ChromaPairs(p.chromaV), 5), k.chroma);
  const __m128i b = _mm_mulhi_epi16(_mm_slli_epi16(ChromaPairs(p.chromaU), 4), k.chroma);
  const __m128i r = _mm_add_epi16(y1, _mm_add_epi16(a, a));
  const __m128i g = _mm_sub_epi16(_mm_sub_epi16(y1, a), b);
  const __m128i bl = _mm_add_epi16(y1, _mm_add_epi16(_mm_slli_epi16(b, 2), b));
  const auto finish = [&](__m128i v, int c) {
    return _mm_subs_epu16(_mm_adds_epi16(v, k.bias[c]), k.offset);
  };
  return {finish(r, kRed), finish(g, kGreen), finish(bl, kBlue)};
}

inline __m128i Count(uint32_t n) {
  return _mm_cvtsi32_si128(int(n));
}

}  // namespace sse2

struct Sse2Blocks {
  // 24/32-bit pixels, 16 per step, blue at bit 0 or 16, 8-bit channels (reduction shift 4) and
  // 8-bit alpha. The channels end up in 16-bit lanes as bytes already (the unsigned saturation
  // and the shift leave 0..255), so two ORs and two interleaves build the pixels; the chroma
  // terms are computed once per sample and then spread over their pairs.
  struct WideTerms {
    __m128i luma, chroma, offset, biasR, biasG, biasB;
  };

  // Pixels 0-7 (half 0) or 8-15 (half 1) of a step: y, alpha as loaded; rc, gc, bc the biased
  // chroma terms per sample.
  template <int kHalf, bool kAlpha, bool kBlueLow>
  static void WideHalf(const WideTerms& k, __m128i y, __m128i al, __m128i rc, __m128i gc,
                       __m128i bc, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const auto bytes = [&](__m128i x) {
      return kHalf ? _mm_unpackhi_epi8(x, zero) : _mm_unpacklo_epi8(x, zero);
    };
    const auto pairs = [](__m128i x) {
      return kHalf ? _mm_unpackhi_epi16(x, x) : _mm_unpacklo_epi16(x, x);
    };
    const auto finish = [&](__m128i y1, __m128i chromaBias) {
      return _mm_srli_epi16(_mm_subs_epu16(_mm_adds_epi16(y1, chromaBias), k.offset), 4);
    };
    const __m128i y1 = _mm_mulhi_epi16(_mm_slli_epi16(bytes(y), 6), k.luma);
    const __m128i r = finish(y1, pairs(rc)), g = finish(y1, pairs(gc));
    const __m128i bl = finish(y1, pairs(bc));
    __m128i high = kBlueLow ? r : bl;
    if constexpr (kAlpha) high = _mm_or_si128(high, _mm_slli_epi16(bytes(al), 8));
    const __m128i low = _mm_or_si128(kBlueLow ? bl : r, _mm_slli_epi16(g, 8));
    out += 32 * kHalf;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(low, high));
  }

  template <bool kAlpha, bool kBlueLow>
  static void Wide16(RowPointers& row, const WideTerms& k, uint32_t steps) {
    using namespace sse2;
    RowPointers p = row;
    for (; steps; --steps) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.luma));
      const __m128i a = _mm_mulhi_epi16(_mm_slli_epi16(Eight(p.chromaV), 5), k.chroma);
      const __m128i b = _mm_mulhi_epi16(_mm_slli_epi16(Eight(p.chromaU), 4), k.chroma);
      // Per chroma sample the chroma term with the channel's bias: 2a + red bias, green bias -
      // a - b, 5b + blue bias. The 24/32-bit formats do not dither, so the bias is the same for
      // both pixels of a pair, and none of these sums leaves 16 bits; the saturating add of the
      // luma term then gives exactly the lane arithmetic's (y1 + term) + bias.
      const __m128i rc = _mm_add_epi16(_mm_add_epi16(a, a), k.biasR);
      const __m128i gc = _mm_sub_epi16(_mm_sub_epi16(k.biasG, a), b);
      const __m128i bc = _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(b, 2), b), k.biasB);
      __m128i al = _mm_setzero_si128();
      if constexpr (kAlpha) al = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.alpha));
      WideHalf<0, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, p.dest);
      WideHalf<1, kAlpha, kBlueLow>(k, y, al, rc, gc, bc, p.dest);
      p.dest += 64;
      p.luma += 16;
      p.alpha += 16;
      p.chromaV += 8;
      p.chromaU += 8;
    }
    row = p;
  }

  // What the blocks of one conversion's format need, set up once per kernel call.
  struct Terms {
    sse2::Constants k;
    WideTerms wide;
    __m128i redShift, greenShift, blueShift, alphaShift;
    __m128i redPos, greenPos, bluePos, alphaPos;
    bool blueLow;

    explicit Terms(const ConvertState& s)
        : k(s.dither),
          wide{k.luma,
               k.chroma,
               k.offset,
               _mm_set1_epi16(int16_t(s.dither.words[kRed][0][0])),
               _mm_set1_epi16(int16_t(s.dither.words[kGreen][0][0])),
               _mm_set1_epi16(int16_t(s.dither.words[kBlue][0][0]))},
          redShift(sse2::Count(s.layout.redShift)),
          greenShift(sse2::Count(s.layout.greenShift)),
          blueShift(sse2::Count(s.layout.blueShift)),
          alphaShift(sse2::Count(s.layout.alphaShift)),
          redPos(sse2::Count(s.layout.redPos)),
          greenPos(sse2::Count(s.layout.greenPos)),
          bluePos(sse2::Count(s.layout.bluePos)),
          alphaPos(sse2::Count(s.layout.alphaPos)),
          blueLow(s.layout.bluePos == 0) {}
  };

  template <typename Pixel, bool kAlpha>
  static void Rgb(const Terms& t, uint32_t, uint8_t* dest, const uint8_t* luma,
                  const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                  uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    if constexpr (sizeof(Pixel) == 4) {
      if (t.blueLow) {
        Wide16<kAlpha, true>(p, t.wide, blocks / 2);
      } else {
        Wide16<kAlpha, false>(p, t.wide, blocks / 2);
      }
      blocks &= 1;
      if (!blocks) return;
    }
    using namespace sse2;
    const Constants& k = t.k;
    const __m128i zero = _mm_setzero_si128();
    const __m128i rs = t.redShift, gs = t.greenShift, bs = t.blueShift, as = t.alphaShift;
    const __m128i rp = t.redPos, gp = t.greenPos, bp = t.bluePos, ap = t.alphaPos;
    const bool blueLow = t.blueLow;
    for (uint32_t i = 0; i < blocks; ++i) {
      const Channels c = Pixels12(p, k);
      const __m128i r = _mm_srl_epi16(c.r, rs), g = _mm_srl_epi16(c.g, gs);
      const __m128i b = _mm_srl_epi16(c.b, bs);
      __m128i a = zero;
      if constexpr (kAlpha) a = _mm_srl_epi16(Eight(p.alpha), as);
      if constexpr (sizeof(Pixel) == 4) {
        // Bytes 0 and 2 hold blue and red in either order, green is byte 1, alpha byte 3.
        const __m128i c02 = blueLow ? _mm_packus_epi16(b, r) : _mm_packus_epi16(r, b);
        const __m128i c13 = _mm_packus_epi16(g, a);
        const __m128i lo = _mm_unpacklo_epi8(c02, c13);
        const __m128i hi = _mm_unpackhi_epi8(c02, c13);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.dest), _mm_unpacklo_epi16(lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p.dest + 16), _mm_unpackhi_epi16(lo, hi));
      } else {
        __m128i px = _mm_or_si128(_mm_or_si128(_mm_sll_epi16(r, rp), _mm_sll_epi16(g, gp)),
                                  _mm_sll_epi16(b, bp));
        if constexpr (kAlpha) px = _mm_or_si128(px, _mm_sll_epi16(a, ap));
        if constexpr (sizeof(Pixel) == 2) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(p.dest), px);
        } else {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(p.dest), _mm_packus_epi16(px, zero));
        }
      }
      p.dest += 8 * sizeof(Pixel);
      p.luma += 8;
      p.alpha += 8;
      p.chromaV += 4;
      p.chromaU += 4;
    }
  }

  template <bool kUyvy>
  static void Yuv(const Terms&, uint32_t, uint8_t* dest, const uint8_t* luma,
                  const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                  uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    using namespace sse2;
    for (uint32_t i = 0; i < blocks; ++i) {
      const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.luma));
      const __m128i uv = _mm_unpacklo_epi8(Load4(p.chromaU), Load4(p.chromaV));
      const __m128i out = kUyvy ? _mm_unpacklo_epi8(uv, y) : _mm_unpacklo_epi8(y, uv);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p.dest), out);
      p.dest += 16;
      p.luma += 8;
      p.alpha += 8;
      p.chromaV += 4;
      p.chromaU += 4;
    }
  }
};

}  // namespace zelk
#endif
