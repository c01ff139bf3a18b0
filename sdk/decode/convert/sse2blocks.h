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
  template <typename Pixel, bool kAlpha>
  static void Rgb(RowPointers& row, const ConvertState& s, uint32_t, uint32_t blocks) {
    // Locals: stores through dest could alias the caller's pointer record.
    RowPointers p = row;
    using namespace sse2;
    const ChannelLayout& l = s.layout;
    const Constants k(s.dither);
    const __m128i zero = _mm_setzero_si128();
    const __m128i rs = Count(l.redShift), gs = Count(l.greenShift), bs = Count(l.blueShift);
    const __m128i as = Count(l.alphaShift);
    const __m128i rp = Count(l.redPos), gp = Count(l.greenPos), bp = Count(l.bluePos);
    const __m128i ap = Count(l.alphaPos);
    const bool blueLow = l.bluePos == 0;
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
    row = p;
  }

  template <bool kUyvy>
  static void Yuv(RowPointers& row, uint32_t, uint32_t blocks) {
    RowPointers p = row;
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
    row = p;
  }
};

}  // namespace zelk
#endif
