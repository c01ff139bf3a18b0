#if defined(__SSE2__)
#include <emmintrin.h>

#include "sdk/encode/video/dctenc_quads.h"

namespace zelk::enc::quads_detail {

// Two rows at a time: the OR of the rows, then of neighbouring lanes, leaves each square's OR in
// the low half of a 32-bit lane; the zero flags summed the same way count its zeros.
void SummariseQuadsSse2(const int16_t block[64], QuadLevels& out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i lowHalves = _mm_set1_epi32(0xFFFF);
  const __m128i notDc = _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1);
  alignas(16) uint32_t bits[16];
  alignas(16) int32_t zeros[16];
  for (int pair = 0; pair < 4; ++pair) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + pair * 16));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + pair * 16 + 8));
    if (pair == 0) a = _mm_and_si128(a, notDc);
    // Levels never reach -32768, so this is the magnitude.
    a = _mm_max_epi16(a, _mm_sub_epi16(zero, a));
    b = _mm_max_epi16(b, _mm_sub_epi16(zero, b));
    const __m128i rows = _mm_or_si128(a, b);
    const __m128i squares = _mm_and_si128(_mm_or_si128(rows, _mm_srli_epi32(rows, 16)), lowHalves);
    _mm_store_si128(reinterpret_cast<__m128i*>(bits + pair * 4), squares);
    const __m128i zeroFlags = _mm_add_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    _mm_store_si128(reinterpret_cast<__m128i*>(zeros + pair * 4), _mm_madd_epi16(zeroFlags, ones));
  }
  for (uint32_t q = 0; q < 16; ++q) {
    out.bits[q] = bits[kGroupSquare[q]];
    out.nonzero[q] = static_cast<uint32_t>(4 + zeros[kGroupSquare[q]]);  // zeros counted as -1
  }
}

}  // namespace zelk::enc::quads_detail
#endif
