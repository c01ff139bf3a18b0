#include "sdk/decode/audio/audiokernels.h"

#include <cstring>

#include "platform/nuvcpu.h"

namespace zelk {

namespace {

// Clamps the way the SSE2 max/min instructions do, so that both forms agree on every input.
// Adding 1.5 × 2^23 leaves no fraction bits, so the addition itself rounds to the nearest
// integer with ties to even (the default rounding, which the SSE2 conversion uses too) without
// a library call; the sum stays exact for the clamped range.
inline int16_t ToPcm(float value, float scale) {
  constexpr float kRounder = 12582912.0f;
  float x = value * scale;
  x = x > -32768.0f ? x : -32768.0f;
  x = x < 32767.0f ? x : 32767.0f;
  return int16_t(int32_t((x + kRounder) - kRounder));
}

// The destination may overlay the float source; a byte copy keeps the compiler from assuming
// that the 16-bit stores and the float loads touch different objects.
inline void StorePcm(int16_t* dest, int16_t sample) {
  std::memcpy(dest, &sample, sizeof sample);
}

constexpr AudioKernels kScalarKernels = {AudioFloatToPcmMonoScalar, AudioFloatToPcmStereoScalar,
                                         AudioCrossfadeScalar};
#if defined(__SSE2__)
constexpr AudioKernels kSse2Kernels = {AudioFloatToPcmMonoSse2, AudioFloatToPcmStereoSse2,
                                       AudioCrossfadeSse2};
#endif

}  // namespace

void AudioFloatToPcmMonoScalar(const float* src, uint32_t count, float scale, int16_t* dest) {
  for (uint32_t i = 0; i < count; ++i) StorePcm(dest + i, ToPcm(src[i], scale));
}

void AudioFloatToPcmStereoScalar(const float* left, const float* right, uint32_t frames,
                                 float scale, int16_t* dest) {
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t l = ToPcm(left[i], scale);
    const int16_t r = ToPcm(right[i], scale);
    StorePcm(dest + 2 * i, l);
    StorePcm(dest + 2 * i + 1, r);
  }
}

void AudioCrossfadeScalar(int16_t* dest, const int16_t* previousTail, uint32_t overlapBytes,
                          uint32_t shift) {
  const int32_t samples = int32_t(overlapBytes / 2);
  for (int32_t i = 0; i < samples; ++i) {
    const int32_t old = previousTail[i];
    dest[i] = int16_t(old + ((i * (int32_t(dest[i]) - old)) >> shift));
  }
}

const AudioKernels& AudioKernelsFor(uint32_t features) {
#if defined(__SSE2__)
  if (features & NUV_CPU_SSE2) return kSse2Kernels;
#else
  (void)features;
#endif
  return kScalarKernels;
}

const AudioKernels& AudioActiveKernels() {
  return AudioKernelsFor(NuvCpuFeatures());
}

}  // namespace zelk
