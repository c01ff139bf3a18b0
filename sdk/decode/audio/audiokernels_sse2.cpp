// The SSE2 forms of the conversion and the crossfade (see audiokernels.h).
#include "sdk/decode/audio/audiokernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace zelk {

namespace {

// Scale, clamp to the 16-bit range and round by the current (nearest-even) rounding mode.
inline __m128i ScaleToInt32(__m128 x, __m128 scale) {
  x = _mm_mul_ps(x, scale);
  // For a NaN, max returns its second operand, so the constant stands second and NaN becomes
  // -32768, as in ToPcm.
  x = _mm_max_ps(x, _mm_set1_ps(-32768.0f));
  x = _mm_min_ps(x, _mm_set1_ps(32767.0f));
  return _mm_cvtps_epi32(x);
}

}  // namespace

void AudioFloatToPcmMonoSse2(const float* src, uint32_t count, float scale, int16_t* dest) {
  const __m128 s = _mm_set1_ps(scale);
  for (uint32_t i = 0; i < count; i += 8) {
    const __m128i lo = ScaleToInt32(_mm_loadu_ps(src + i), s);
    const __m128i hi = ScaleToInt32(_mm_loadu_ps(src + i + 4), s);
    // Both loads precede the store, so dest may be src: at i = 8 it writes bytes 16 to 31, and the
    // unread floats start at byte 64.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_packs_epi32(lo, hi));
  }
}

void AudioFloatToPcmStereoSse2(const float* left, const float* right, uint32_t frames, float scale,
                               int16_t* dest) {
  const __m128 s = _mm_set1_ps(scale);
  for (uint32_t i = 0; i < frames; i += 4) {
    const __m128i l = ScaleToInt32(_mm_loadu_ps(left + i), s);
    const __m128i r = ScaleToInt32(_mm_loadu_ps(right + i), s);
    // Unpacking gives l0 r0 l1 r1 and l2 r2 l3 r3; with dest at left, the store covers just the
    // four left floats already loaded.
    const __m128i pairs = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 2 * i), pairs);
  }
}

void AudioCrossfadeSse2(int16_t* dest, const int16_t* previousTail, uint32_t overlapBytes,
                        uint32_t shift) {
  const uint32_t samples = overlapBytes / 2;
  const __m128i count = _mm_cvtsi32_si128(int(shift));
  __m128i weight = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  for (uint32_t i = 0; i < samples; i += 8) {
    __m128i* d = reinterpret_cast<__m128i*>(dest + i);
    const __m128i fresh = _mm_loadu_si128(d);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(previousTail + i));
    const __m128i diff = _mm_sub_epi16(fresh, old);  // wraps at 16 bits
    // The low and high product halves are joined to 32 bits below, before the shift. With old 100,
    // new 500, index 4 and shift 3, 400 * 4 >> 3 = 200 gives 300.
    const __m128i productLo = _mm_mullo_epi16(diff, weight);
    const __m128i productHi = _mm_mulhi_epi16(diff, weight);
    const __m128i rampLo = _mm_sra_epi32(_mm_unpacklo_epi16(productLo, productHi), count);
    const __m128i rampHi = _mm_sra_epi32(_mm_unpackhi_epi16(productLo, productHi), count);
    // Pairing each sample with itself and shifting right by 16 sign-extends it to 32 bits.
    const __m128i oldLo = _mm_srai_epi32(_mm_unpacklo_epi16(old, old), 16);
    const __m128i oldHi = _mm_srai_epi32(_mm_unpackhi_epi16(old, old), 16);
    _mm_storeu_si128(d,
                     _mm_packs_epi32(_mm_add_epi32(oldLo, rampLo), _mm_add_epi32(oldHi, rampHi)));
    // The high multiply reads these sample indices as signed, so they must stay below 32768.
    weight = _mm_add_epi16(weight, _mm_set1_epi16(8));
  }
}

}  // namespace zelk

#endif
