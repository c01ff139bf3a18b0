// AC coefficients of transform blocks and the order in which coefficients and residues are coded.
#pragma once
#include <cstdint>

#include "sdk/decode/video/bitreader.h"

namespace zelk {

// Block position (row * 8 + column) of the k-th coded value, for coefficients and residues alike.
inline constexpr uint8_t CoeffScan[64] = {
    0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15, 20, 21, 28, 29, 22, 23,
    30, 31, 16, 17, 24, 25, 32, 33, 40, 41, 34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59,
    18, 19, 26, 27, 36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63};

// Reads one block's AC coefficients into positions 1 to 63 (zero where nothing is coded). Position
// 0, the DC value, is left as the caller set it. Indices stay inside the block for any bits.
void ZelkReadDctCoeffs(VideoBitReader* reader, int16_t block[64]);

}  // namespace zelk
