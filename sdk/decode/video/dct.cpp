#include "sdk/decode/video/dct.h"

#include <cstring>

#include "sdk/decode/video/dct_list.h"

namespace zelk {

using namespace dct_detail;

namespace {

// Eight 16-byte stores. A memset of the 126 bytes, or a loop the compiler turns into one, becomes
// a string store that costs several times as much on every block.
void ClearAc(int16_t block[64]) {
  using Row = int16_t __attribute__((vector_size(16), aligned(2), may_alias));
  const int16_t dc = block[0];
  Row* rows = reinterpret_cast<Row*>(block);
  rows[0] = Row{};
  rows[1] = Row{};
  rows[2] = Row{};
  rows[3] = Row{};
  rows[4] = Row{};
  rows[5] = Row{};
  rows[6] = Row{};
  rows[7] = Row{};
  block[0] = dc;
}

}  // namespace

void ZelkReadDctCoeffs(VideoBitReader* reader, int16_t block[64]) {
  VideoBitReader r = *reader;  // in a local, so the walk keeps it in registers
  ClearAc(block);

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
