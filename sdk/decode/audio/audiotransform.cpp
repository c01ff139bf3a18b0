// Both transforms run the complex FFT of N/2 points over the N floats, wrapped in the passes that
// turn a real sequence into a half-length complex one. One table of length L serves every N ≤ L:
// a transform of length N reads every (L/N)-th cosine factor.
#include "sdk/decode/audio/audiotransform.h"

#include "sdk/decode/audio/audiofft.h"

namespace zelk {

namespace {

// Sign of the cross terms: the inverse pass rotates one way, the forward pass the other.
template <int S>
void RealPass(float* a, uint32_t n, uint32_t nc, const float* c) {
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

void DctPrePass(float* a, uint32_t n, uint32_t nc, const float* c) {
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

}  // namespace

void AudioInverseRdft(float* a, uint32_t n, const float* table, uint32_t tableLength) {
  const uint32_t nw = tableLength / 4;
  a[1] = 0.5f * (a[0] - a[1]);
  a[0] -= a[1];
  RealPass<1>(a, n, tableLength, table + nw);
  ComplexFftMinus(n, a, nw, table);
}

void AudioInverseDct(float* a, uint32_t n, const float* table, uint32_t tableLength) {
  const uint32_t nw = tableLength / 4;
  DctPrePass(a, n, tableLength, table + nw);
  ComplexFftPlus(n, a, nw, table);
  RealPass<-1>(a, n, tableLength, table + nw);
  const float xr = a[0] - a[1];
  a[0] += a[1];
  for (uint32_t j = 2; j < n; j += 2) {
    a[j - 1] = a[j] - a[j + 1];
    a[j] += a[j + 1];
  }
  a[n - 1] = xr;
}

}  // namespace zelk
