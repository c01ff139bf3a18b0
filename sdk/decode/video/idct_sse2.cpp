#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

#include "sdk/decode/video/idct_1d.h"
#include "sdk/decode/video/idct_kernels.h"

namespace zelk::idct_detail {
namespace {

// Four 32-bit lanes with the scalar kernel's wrapping arithmetic.
struct Vec {
  __m128i v;
};

Vec operator+(Vec a, Vec b) {
  return {_mm_add_epi32(a.v, b.v)};
}
Vec operator-(Vec a, Vec b) {
  return {_mm_sub_epi32(a.v, b.v)};
}
template <int N>
Vec Sar(Vec a) {
  return {_mm_srai_epi32(a.v, N)};
}

// Low 32 bits of each lane's product (SSE2 has only the 32 x 32 -> 64 multiply of lanes 0 and 2).
Vec MulLo(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return {_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                             _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)))};
}

Vec Mul(Vec a, int32_t k) {
  return MulLo(a.v, _mm_set1_epi32(k));
}

// Transposes the 4x4 matrix whose rows are in[0..3] into out[0..3].
void Transpose4(const Vec in[4], Vec out[4]) {
  const __m128i t0 = _mm_unpacklo_epi32(in[0].v, in[1].v);
  const __m128i t1 = _mm_unpacklo_epi32(in[2].v, in[3].v);
  const __m128i t2 = _mm_unpackhi_epi32(in[0].v, in[1].v);
  const __m128i t3 = _mm_unpackhi_epi32(in[2].v, in[3].v);
  out[0] = {_mm_unpacklo_epi64(t0, t1)};
  out[1] = {_mm_unpackhi_epi64(t0, t1)};
  out[2] = {_mm_unpacklo_epi64(t2, t3)};
  out[3] = {_mm_unpackhi_epi64(t2, t3)};
}

// An 8x8 matrix of 32-bit values as a left (columns 0-3) and a right (columns 4-7) half of rows.
struct Matrix {
  Vec left[8];
  Vec right[8];
};

Matrix Transpose(const Matrix& m) {
  Matrix t;
  Transpose4(m.left, t.left);
  Transpose4(m.right, t.left + 4);
  Transpose4(m.left + 4, t.right);
  Transpose4(m.right + 4, t.right + 4);
  return t;
}

}  // namespace

void IdctPixelsSse2(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]) {
  // Column pass: a lane per column, so the transform runs down the rows with no shuffling.
  Matrix x;
  for (int r = 0; r < 8; ++r) {
    const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + r * 8));
    const __m128i left = _mm_srai_epi32(_mm_unpacklo_epi16(row, row), 16);
    const __m128i right = _mm_srai_epi32(_mm_unpackhi_epi16(row, row), 16);
    const auto* q = reinterpret_cast<const __m128i*>(quant + r * 8);
    x.left[r] = Sar<11>(MulLo(left, _mm_loadu_si128(q)));
    x.right[r] = Sar<11>(MulLo(right, _mm_loadu_si128(q + 1)));
  }
  Matrix t;
  Idct1D(x.left, t.left);
  Idct1D(x.right, t.right);

  // Row pass on the transposed matrix (a lane per row), then back to rows of pixels.
  const Matrix columns = Transpose(t);
  Matrix y;
  Idct1D(columns.left, y.left);
  Idct1D(columns.right, y.right);
  const __m128i round = _mm_set1_epi32(127);
  const __m128i lowByte = _mm_set1_epi32(0xFF);
  for (int c = 0; c < 8; ++c) {
    y.left[c] = {_mm_and_si128(_mm_srai_epi32(_mm_add_epi32(y.left[c].v, round), 8), lowByte)};
    y.right[c] = {_mm_and_si128(_mm_srai_epi32(_mm_add_epi32(y.right[c].v, round), 8), lowByte)};
  }
  const Matrix rows = Transpose(y);
  for (int r = 0; r < 8; r += 2) {
    // Values are 0 to 255 already, so the saturating packs only narrow.
    const __m128i row0 = _mm_packs_epi32(rows.left[r].v, rows.right[r].v);
    const __m128i row1 = _mm_packs_epi32(rows.left[r + 1].v, rows.right[r + 1].v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + r * 8), _mm_packus_epi16(row0, row1));
  }
}

}  // namespace zelk::idct_detail
#endif
