// The complex FFT under the audio transforms: in place, single precision, natural order, no
// scaling. `a` holds n floats, n/2 complex points (a[2j] real, a[2j+1] imaginary part of point
// j); `w` is the twiddle table of a table block with nw = L / 4 twiddle floats, n ≤ L.
#pragma once
#include <cstdint>

namespace zelk {

// X[k] = Σ x[j] e^(+2πi·jk/(n/2)).
void ComplexFftPlus(uint32_t n, float* a, uint32_t nw, const float* w);
// X[k] = Σ x[j] e^(−2πi·jk/(n/2)).
void ComplexFftMinus(uint32_t n, float* a, uint32_t nw, const float* w);

}  // namespace zelk
