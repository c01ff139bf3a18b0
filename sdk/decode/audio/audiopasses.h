// The passes around the complex FFT that turn a real sequence into a half-length complex one.
// The decoder's inverse transforms and the encoder's forward ones share them: the real pass of one
// direction is the other's with the cross terms' sign flipped, and the cosine pass is its own
// counterpart.
#pragma once
#include <cstdint>

namespace zelk {

// S = +1: the pass the inverse real DFT runs before its FFT; S = -1: the one the inverse DCT runs
// after its FFT. c is the cosine part of the table (nc entries).
template <int S>
inline void AudioRealPass(float* a, uint32_t n, uint32_t nc, const float* c) {
  const uint32_t m = n / 2;
  const uint32_t ks = 2 * nc / m;
  uint32_t kk = 0;
  for (uint32_t j = 2; j < m; j += 2) {
    const uint32_t k = n - j;
    kk += ks;
    const float wkr = 0.5f - c[nc - kk];
    const float wki = c[kk];
    const float xr = a[j] - a[k];
    const float xi = a[j + 1] + a[k + 1];
    const float yr = wkr * xr + S * wki * xi;
    const float yi = wkr * xi - S * wki * xr;
    a[j] -= yr;
    a[j + 1] -= yi;
    a[k] += yr;
    a[k + 1] -= yi;
  }
}

// Run by the inverse DCT before its FFT, and by the forward DCT after it.
inline void AudioCosinePass(float* a, uint32_t n, uint32_t nc, const float* c) {
  const uint32_t m = n / 2;
  const uint32_t ks = nc / n;
  uint32_t kk = 0;
  for (uint32_t j = 1; j < m; ++j) {
    const uint32_t k = n - j;
    kk += ks;
    const float wkr = c[kk] - c[nc - kk];
    const float wki = c[kk] + c[nc - kk];
    const float xr = wki * a[j] - wkr * a[k];
    a[j] = wkr * a[j] + wki * a[k];
    a[k] = xr;
  }
  a[m] *= c[0];
}

}  // namespace zelk
