// Both transforms run the complex FFT of N/2 points over the N floats, wrapped in the passes that
// turn a real sequence into a half-length complex one. One table of length L serves every N ≤ L:
// a transform of length N reads every (L/N)-th cosine factor.
#include "sdk/decode/audio/audiotransform.h"

#include "sdk/decode/audio/audiofft.h"
#include "sdk/decode/audio/audiopasses.h"

namespace zelk {

void AudioInverseRdft(float* a, uint32_t n, const float* table, uint32_t tableLength) {
  const uint32_t nw = tableLength / 4;
  a[1] = 0.5f * (a[0] - a[1]);
  a[0] -= a[1];
  AudioRealPass<1>(a, n, tableLength, table + nw);
  ComplexFftMinus(n, a, nw, table);
}

void AudioInverseDct(float* a, uint32_t n, const float* table, uint32_t tableLength) {
  const uint32_t nw = tableLength / 4;
  AudioCosinePass(a, n, tableLength, table + nw);
  ComplexFftPlus(n, a, nw, table);
  AudioRealPass<-1>(a, n, tableLength, table + nw);
  const float xr = a[0] - a[1];
  a[0] += a[1];
  for (uint32_t j = 2; j < n; j += 2) {
    a[j - 1] = a[j] - a[j + 1];
    a[j] += a[j + 1];
  }
  a[n - 1] = xr;
}

}  // namespace zelk
