#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>

#include "sdk/encode/video/dctenc_quant.h"

namespace zelk::enc::quant_enc_detail {

float QuantiseSse2(const int32_t f[64], const QuantScale& scale, Rounding rounding, int32_t dcMin,
                   int32_t dcMax, int16_t levels[64]) {
  const __m128i largest = _mm_set1_epi32(32767);
  const __m128 acBias = _mm_set1_ps(rounding.ac);
  __m128 error = _mm_setzero_ps();
  for (int pos = 0; pos < 64; pos += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + pos));
    const __m128i sign = _mm_srai_epi32(x, 31);
    const __m128 magnitude = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_xor_si128(x, sign), sign));
    const __m128 bias =
        pos == 0 ? _mm_setr_ps(rounding.dc, rounding.ac, rounding.ac, rounding.ac) : acBias;
    __m128i level = _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(magnitude, _mm_loadu_ps(scale.reciprocal.data() + pos)), bias));
    const __m128i over = _mm_cmpgt_epi32(level, largest);
    level = _mm_or_si128(_mm_andnot_si128(over, level), _mm_and_si128(over, largest));
    level = _mm_sub_epi32(_mm_xor_si128(level, sign), sign);
    if (pos == 0) {
      alignas(16) int32_t lanes[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), level);
      lanes[0] = std::clamp(lanes[0], dcMin, dcMax);
      level = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(levels + pos), _mm_packs_epi32(level, level));
    const __m128 e =
        _mm_sub_ps(_mm_cvtepi32_ps(x),
                   _mm_mul_ps(_mm_cvtepi32_ps(level), _mm_loadu_ps(scale.step.data() + pos)));
    error = _mm_add_ps(error, _mm_mul_ps(e, e));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, error);
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) * kErrorUnit;
}

}  // namespace zelk::enc::quant_enc_detail
#endif
