// The transform with eight 32-bit lanes: a whole row of the block per register, and the 32-bit
// multiply in one instruction. The shared 1-D transform is compiled here for AVX2 by the target
// pragma around it; the kernel runs only when the feature word has AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#include "sdk/decode/video/idct_avx2.h"

#include <immintrin.h>

#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "sdk/decode/video/idct_1d.h"

namespace zelk::idct_detail {
namespace {

// Eight 32-bit lanes with the scalar kernel's wrapping arithmetic.
struct Vec8 {
  __m256i v;
};

Vec8 operator+(Vec8 a, Vec8 b) {
  return {_mm256_add_epi32(a.v, b.v)};
}
Vec8 operator-(Vec8 a, Vec8 b) {
  return {_mm256_sub_epi32(a.v, b.v)};
}
template <int N>
Vec8 Sar(Vec8 a) {
  return {_mm256_srai_epi32(a.v, N)};
}
Vec8 Mul(Vec8 a, int32_t k) {
  return {_mm256_mullo_epi32(a.v, _mm256_set1_epi32(k))};
}

// Rows in, columns out.
void Transpose8(Vec8 m[8]) {
  __m256i t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = _mm256_unpacklo_epi32(m[i].v, m[i + 1].v);
    t[i + 1] = _mm256_unpackhi_epi32(m[i].v, m[i + 1].v);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
    u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
    u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
    u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
  }
  for (int i = 0; i < 4; ++i) {
    m[i].v = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
    m[i + 4].v = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
  }
}

}  // namespace

void IdctPixelsAvx2(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]) {
  // Column pass: a lane per column, down the rows.
  Vec8 x[8];
  for (int r = 0; r < 8; ++r) {
    const __m256i c =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + r * 8)));
    const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quant + r * 8));
    x[r] = Sar<11>(Vec8{_mm256_mullo_epi32(c, q)});
  }
  Vec8 t[8];
  Idct1D(x, t);
  // Row pass on the transposed block (a lane per row), then back to rows of pixels.
  Transpose8(t);
  Vec8 y[8];
  Idct1D(t, y);
  const __m256i round = _mm256_set1_epi32(127);
  const __m256i lowByte = _mm256_set1_epi32(0xFF);
  for (Vec8& v : y)
    v.v = _mm256_and_si256(_mm256_srai_epi32(_mm256_add_epi32(v.v, round), 8), lowByte);
  Transpose8(y);
  for (int r = 0; r < 8; r += 2) {
    // Values are 0 to 255 already, so the saturating packs only narrow.
    const __m128i row0 =
        _mm_packs_epi32(_mm256_castsi256_si128(y[r].v), _mm256_extracti128_si256(y[r].v, 1));
    const __m128i row1 = _mm_packs_epi32(_mm256_castsi256_si128(y[r + 1].v),
                                         _mm256_extracti128_si256(y[r + 1].v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + r * 8), _mm_packus_epi16(row0, row1));
  }
}

}  // namespace zelk::idct_detail

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
