// The forward audio transforms, in place in single precision: the exact inverses of
// AudioInverseRdft and AudioInverseDct, with the same table block, coefficient layout and scale.
// `a` holds N time samples (in the inverse transforms' unscaled units) on entry and the N
// coefficients that decode back to them on exit; N a power of two, 8 ≤ N ≤ tableLength.
//   real DFT: R(j) = (2/N) Σ x(k) cos(2πjk/N), I(j) = (2/N) Σ x(k) sin(2πjk/N),
//             a[0] = R(0), a[1] = R(N/2), a[2j] = R(j), a[2j+1] = I(j);
//   DCT:      a[0] = (1/N) Σ x(k), a[j] = (2/N) Σ x(k) cos(πj(k + ½)/N) for j ≥ 1.
#pragma once
#include <cstdint>

namespace zelk::enc {

void AudioForwardRdft(float* a, uint32_t n, const float* table, uint32_t tableLength);
void AudioForwardDct(float* a, uint32_t n, const float* table, uint32_t tableLength);

}  // namespace zelk::enc
