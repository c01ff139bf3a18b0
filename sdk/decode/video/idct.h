// Dequantisation and the exact integer inverse transform of one 8x8 block. Results wrap modulo
// 256 (no clamping) and products wrap modulo 2^32, as the stored pictures rely on.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zelk {

// `quant` is one of IntraQuant / InterQuant (quant.h).
void ZelkIdctPut(const int16_t block[64], const int32_t quant[64], uint8_t* dst, ptrdiff_t pitch);

// The same 8x8 result with every pixel written as a 2x2 square (a 16x16 area).
void ZelkIdctPutScaled(const int16_t block[64], const int32_t quant[64], uint8_t* dst,
                       ptrdiff_t pitch);

// dst = src + transform with InterQuant[interQuantIndex] (0 to 15), modulo 256. Each source row is
// read whole before its destination row is written.
void ZelkIdctAdd(const int16_t block[64], uint32_t interQuantIndex, uint8_t* dst,
                 ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch);

}  // namespace zelk
