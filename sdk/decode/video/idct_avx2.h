// The AVX2 transform kernel, declared apart from the other kernels so that its source, compiled
// for AVX2, includes no inline function that the rest of the library shares.
#pragma once
#include <cstdint>

namespace zelk::idct_detail {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
// Not on Windows: GCC there cannot align the stack for the 32-byte values it keeps on it.
#define ZELK_HAVE_IDCT_AVX2 1
// Gives exactly the bytes of IdctPixelsScalar; call only when the feature word has AVX2.
void IdctPixelsAvx2(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]);
#endif

}  // namespace zelk::idct_detail
