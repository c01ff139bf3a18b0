// The two inverse transforms of the audio decoder, in place in single precision. `a` holds N
// coefficients on entry and N time samples on exit (N a power of two, 4 ≤ N ≤ L); `table` is a
// table block for table length L (audiotransformtables.h). Both are unscaled:
//   real DFT: x(k) = ½(R(0) + R(N/2)(−1)^k) + Σ_{0<j<N/2} R(j) cos(2πjk/N) + I(j) sin(2πjk/N)
//             with a[0] = R(0), a[1] = R(N/2), a[2j] = R(j), a[2j+1] = I(j);
//   DCT:      x(k) = Σ_{0≤j<N} a[j] cos(πj(k + ½)/N).
#pragma once
#include <cstdint>

namespace zelk {

void AudioInverseRdft(float* a, uint32_t n, const float* table, uint32_t tableLength);
void AudioInverseDct(float* a, uint32_t n, const float* table, uint32_t tableLength);

}  // namespace zelk
