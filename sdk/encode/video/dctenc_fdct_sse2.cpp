#if defined(__SSE2__)
#include <emmintrin.h>

#include "sdk/encode/video/dctenc_fdct.h"
#include "sdk/encode/video/dctenc_fdct_table.h"

namespace zelk::enc::fdct_detail {
namespace {

// Basis pairs for the multiply-add: kPairs[k][j] holds (basis[k][2j], basis[k][2j + 1]) four
// times, so one _mm_madd_epi16 applies two taps of output k to four interleaved lanes.
struct alignas(16) PairRow {
  int16_t v[8];
};

constexpr std::array<std::array<PairRow, 4>, 8> BuildPairs() {
  std::array<std::array<PairRow, 4>, 8> pairs{};
  for (int k = 0; k < 8; ++k) {
    for (int j = 0; j < 4; ++j) {
      for (int lane = 0; lane < 4; ++lane) {
        pairs[k][j].v[2 * lane] = kBasis[k][2 * j];
        pairs[k][j].v[2 * lane + 1] = kBasis[k][2 * j + 1];
      }
    }
  }
  return pairs;
}

constexpr auto kPairs = BuildPairs();

void Transpose8x8(__m128i m[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(m[0], m[1]);
  const __m128i a1 = _mm_unpackhi_epi16(m[0], m[1]);
  const __m128i a2 = _mm_unpacklo_epi16(m[2], m[3]);
  const __m128i a3 = _mm_unpackhi_epi16(m[2], m[3]);
  const __m128i a4 = _mm_unpacklo_epi16(m[4], m[5]);
  const __m128i a5 = _mm_unpackhi_epi16(m[4], m[5]);
  const __m128i a6 = _mm_unpacklo_epi16(m[6], m[7]);
  const __m128i a7 = _mm_unpackhi_epi16(m[6], m[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
  const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
  const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
  const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
  const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
  m[0] = _mm_unpacklo_epi64(b0, b4);
  m[1] = _mm_unpackhi_epi64(b0, b4);
  m[2] = _mm_unpacklo_epi64(b1, b5);
  m[3] = _mm_unpackhi_epi64(b1, b5);
  m[4] = _mm_unpacklo_epi64(b2, b6);
  m[5] = _mm_unpackhi_epi64(b2, b6);
  m[6] = _mm_unpacklo_epi64(b3, b7);
  m[7] = _mm_unpackhi_epi64(b3, b7);
}

// One 1-D pass down the columns: out_k = sum over n of basis[k][n] x m[n], in 32-bit lanes, for
// lanes 0-3 (lo) and 4-7 (hi), rounded and shifted by Shift.
template <int Shift>
void ColumnPass(const __m128i m[8], __m128i lo[8], __m128i hi[8]) {
  __m128i pairLo[4], pairHi[4];
  for (int j = 0; j < 4; ++j) {
    pairLo[j] = _mm_unpacklo_epi16(m[2 * j], m[2 * j + 1]);
    pairHi[j] = _mm_unpackhi_epi16(m[2 * j], m[2 * j + 1]);
  }
  const __m128i bias = _mm_set1_epi32(1 << (Shift - 1));
  for (int k = 0; k < 8; ++k) {
    __m128i sumLo = bias;
    __m128i sumHi = bias;
    for (int j = 0; j < 4; ++j) {
      const __m128i taps = _mm_load_si128(reinterpret_cast<const __m128i*>(kPairs[k][j].v));
      sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(pairLo[j], taps));
      sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(pairHi[j], taps));
    }
    lo[k] = _mm_srai_epi32(sumLo, Shift);
    hi[k] = _mm_srai_epi32(sumHi, Shift);
  }
}

}  // namespace

// The row pass runs as a column pass on the transposed block; transposing its result back gives
// rows in place for the column pass, whose output is then already in block order.
void ForwardDctSse2(const int16_t in[64], int32_t out[64]) {
  __m128i m[8];
  for (int r = 0; r < 8; ++r) m[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + r * 8));
  Transpose8x8(m);
  __m128i lo[8], hi[8];
  ColumnPass<kRowShift>(m, lo, hi);
  for (int k = 0; k < 8; ++k) m[k] = _mm_packs_epi32(lo[k], hi[k]);
  Transpose8x8(m);
  ColumnPass<kColumnShift>(m, lo, hi);
  for (int k = 0; k < 8; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 8), lo[k]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * 8 + 4), hi[k]);
  }
}

}  // namespace zelk::enc::fdct_detail
#endif
