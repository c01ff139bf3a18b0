#include "sdk/decode/video/dct.h"

#include <cstring>

#include "sdk/decode/video/dct_list.h"

namespace zelk {

using namespace dct_detail;

void ZelkReadDctCoeffs(VideoBitReader* reader, int16_t block[64]) {
  VideoBitReader r = *reader;  // in a local, so the walk keeps it in registers
  std::memset(block + 1, 0, 63 * sizeof(int16_t));

  CodingList list;
  list.Append(4, kGroupOfTwenty);
  list.Append(24, kGroupOfTwenty);
  list.Append(44, kGroupOfTwenty);
  list.Append(1, kSingle);
  list.Append(2, kSingle);
  list.Append(3, kSingle);

  // Pass p reads significant values as p bits: the low p - 1 below the top bit, then the sign.
  // Each value is placed at its block position at once, so no reorder follows.
  uint32_t bitsPerValue = 0;
  auto newValue = [&](uint8_t index) {
    const uint32_t top = 1u << (bitsPerValue - 1);
    const uint32_t v = r.Read(bitsPerValue);
    const int32_t magnitude = static_cast<int32_t>((v & (top - 1)) | top);
    block[CoeffScan[index]] = static_cast<int16_t>(v & top ? -magnitude : magnitude);
    return true;
  };
  for (bitsPerValue = r.Read(4); bitsPerValue != 0; --bitsPerValue) {
    WalkCodingList(r, list, newValue);
  }
  *reader = r;
}

}  // namespace zelk
