// Both run the decoder's complex FFT in the opposite direction to its inverse and undo its real
// and cosine passes in reverse order. The passes mirror the decoder's: the real pass of one
// direction is the other's with the cross terms' sign flipped, and the DCT pre-pass is its own
// counterpart (the decoder applies it before the FFT, the forward transform after it).
#include "sdk/encode/audio/audioforward.h"

#include "sdk/decode/audio/audiofft.h"
#include "sdk/decode/audio/audiopasses.h"

namespace zelk::enc {

void AudioForwardRdft(float* a, uint32_t n, const float* table, uint32_t tableLength) {
  const uint32_t nw = tableLength / 4;
  ComplexFftPlus(n, a, nw, table);
  AudioRealPass<-1>(a, n, tableLength, table + nw);
  // R(0) and R(N/2) are the sum and the difference of what the passes leave in a[0] and a[1].
  const float scale = 2.0f / float(n);
  const float nyquist = a[0] - a[1];
  a[0] = (a[0] + a[1]) * scale;
  a[1] = nyquist * scale;
  for (uint32_t j = 2; j < n; ++j) a[j] *= scale;
}

void AudioForwardDct(float* a, uint32_t n, const float* table, uint32_t tableLength) {
  const uint32_t nw = tableLength / 4;
  // Undo the inverse's final butterflies: pairs of sums and differences back into a[2j], a[2j+1].
  const float last = a[n - 1];
  for (uint32_t j = n - 2; j >= 2; j -= 2) {
    a[j + 1] = a[j] - a[j - 1];
    a[j] += a[j - 1];
  }
  a[1] = a[0] - last;
  a[0] += last;
  AudioRealPass<1>(a, n, tableLength, table + nw);
  ComplexFftMinus(n, a, nw, table);
  AudioCosinePass(a, n, tableLength, table + nw);
  const float scale = 2.0f / float(n);
  a[0] *= 0.5f * scale;
  for (uint32_t j = 1; j < n; ++j) a[j] *= scale;
}

}  // namespace zelk::enc
