/*
 * Vector form of the scalar quantiser, four positions at a time, with the additions kept in the
 * same order because float sums depend on it.
 */
#if defined(__SSE2__)
#include <emmintrin.h>

#include "sdk/encode/video/dctenc_quant.h"

namespace zelk::enc::quant_enc_detail {

float QuantiseSse2(const QuantInput& in, const QuantScale& scale, int16_t levels[64]) {
  const __m128i largest = _mm_set1_epi32(32767);
  const __m128 bias = _mm_set1_ps(in.rounding.ac);
  __m128 error[2] = {_mm_setzero_ps(), _mm_setzero_ps()};  // even and odd groups of four
  for (int pos = 0; pos < 64; pos += 4) {
    // The aligned load relies on the alignas(16) of QuantInput; the scale arrays promise no such
    // alignment, hence their unaligned loads.
    const __m128 magnitude = _mm_load_ps(in.magnitude + pos);
    __m128i level = _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(magnitude, _mm_loadu_ps(scale.reciprocal.data() + pos)), bias));
    const __m128i over = _mm_cmpgt_epi32(level, largest);
    // SSE2 has no 32-bit minimum, so the mask selects the limit.
    level = _mm_or_si128(_mm_andnot_si128(over, level), _mm_and_si128(over, largest));
    const __m128 e = _mm_sub_ps(
        magnitude, _mm_mul_ps(_mm_cvtepi32_ps(level), _mm_loadu_ps(scale.step.data() + pos)));
    error[(pos >> 2) & 1] = _mm_add_ps(error[(pos >> 2) & 1], _mm_mul_ps(e, e));
    const __m128i negative = _mm_load_si128(reinterpret_cast<const __m128i*>(in.negative + pos));
    // Negates where the mask is -1: 5 becomes -6, then -5. The error above needs the level still
    // unsigned.
    level = _mm_sub_epi32(_mm_xor_si128(level, negative), negative);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(levels + pos), _mm_packs_epi32(level, level));
  }
  alignas(16) float lane[4];
  _mm_store_ps(lane, _mm_add_ps(error[0], error[1]));
  const float ac = (lane[0] + lane[1]) + (lane[2] + lane[3]);
  return (ac + QuantiseDc(in, scale, levels[0])) * kErrorUnit;
}

}  // namespace zelk::enc::quant_enc_detail
#endif
