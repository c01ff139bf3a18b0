// Float-to-PCM conversion and the block-seam crossfade: the plain forms, the SSE2 forms (x86),
// and the choice between them by the platform's feature word.
#pragma once
#include <cstdint>

namespace zelk {

// count float samples × scale → 16-bit samples, rounded to nearest (ties to even) and saturated.
// dest may be the start of src: each store lands behind the floats still to be read.
using AudioToPcmMonoFn = void (*)(const float* src, uint32_t count, float scale, int16_t* dest);
// frames left and right floats → interleaved 16-bit pairs; dest may be the start of left.
using AudioToPcmStereoFn = void (*)(const float* left, const float* right, uint32_t frames,
                                    float scale, int16_t* dest);
// The first overlapBytes / 2 = 2^shift samples of dest ramp from previousTail to their own
// values: dest[i] = old + ((i × (new − old)) >> shift), with i the interleaved sample index.
using AudioCrossfadeFn = void (*)(int16_t* dest, const int16_t* previousTail, uint32_t overlapBytes,
                                  uint32_t shift);

struct AudioKernels {
  AudioToPcmMonoFn toPcmMono;
  AudioToPcmStereoFn toPcmStereo;
  AudioCrossfadeFn crossfade;
};

void AudioFloatToPcmMonoScalar(const float* src, uint32_t count, float scale, int16_t* dest);
void AudioFloatToPcmStereoScalar(const float* left, const float* right, uint32_t frames,
                                 float scale, int16_t* dest);
void AudioCrossfadeScalar(int16_t* dest, const int16_t* previousTail, uint32_t overlapBytes,
                          uint32_t shift);

#if defined(__SSE2__)
// Eight samples at a time (stereo: four frames): counts are multiples of 8 samples, which every
// block and overlap length is. The crossfade subtracts the 16-bit samples with wrap-around, so
// it differs from the plain form where new − old falls outside −32768 … 32767.
void AudioFloatToPcmMonoSse2(const float* src, uint32_t count, float scale, int16_t* dest);
void AudioFloatToPcmStereoSse2(const float* left, const float* right, uint32_t frames, float scale,
                               int16_t* dest);
void AudioCrossfadeSse2(int16_t* dest, const int16_t* previousTail, uint32_t overlapBytes,
                        uint32_t shift);
#endif

// The kernels for a feature word (NUV_CPU_*), and those for the platform's word.
const AudioKernels& AudioKernelsFor(uint32_t features);
const AudioKernels& AudioActiveKernels();

}  // namespace zelk
