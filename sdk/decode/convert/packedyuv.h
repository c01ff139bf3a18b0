// Packed YUV pixels (YUY2, UYVY): samples rearranged, no colour arithmetic.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/kernelgroups.h"

namespace zelk {

template <bool kUyvy>
struct PackedYuvPixels {
  // Luma byte first (YUY2) or second (UYVY) of each 2-byte pixel.
  static void Put(uint8_t* at, uint8_t y, uint8_t c) {
    at[kUyvy ? 1 : 0] = y;
    at[kUyvy ? 0 : 1] = c;
  }
  // A lone pixel first when n is odd (with V at an odd column, U at an even one), then pairs.
  static void Run(RowPointers& p, uint32_t x, uint32_t n) {
    if (n & 1) {
      Put(p.dest, *p.luma, (x & 1) ? *p.chromaV : *p.chromaU);
      p.dest += 2;
      ++p.luma;
      ++p.alpha;
      p.NextChroma();
      --n;
    }
    for (; n; n -= 2) {
      Put(p.dest, p.luma[0], *p.chromaU);
      Put(p.dest + 2, p.luma[1], *p.chromaV);
      p.dest += 4;
      p.luma += 2;
      p.alpha += 2;
      p.NextChroma();
    }
  }
};

}  // namespace zelk
