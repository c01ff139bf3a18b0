#include "sdk/decode/video/residue.h"

#include <cstring>

#include "sdk/decode/video/dct.h"
#include "sdk/decode/video/dct_list.h"
#include "sdk/decode/video/idct_store.h"

namespace zelk {

using namespace dct_detail;
using idct_detail::AddRows;

void ZelkReadResidue(VideoBitReader* reader, int8_t residue[64], uint32_t limit) {
  VideoBitReader r = *reader;
  std::memset(residue, 0, 64);
  auto* bytes = reinterpret_cast<uint8_t*>(residue);

  CodingList list;
  list.Append(4, kGroupOfTwenty);
  list.Append(24, kGroupOfTwenty);
  list.Append(44, kGroupOfTwenty);
  list.Append(0, kGroupOfFour);

  uint8_t nonzero[64];  // block positions in the order they became significant
  uint32_t nonzeroCount = 0;
  uint32_t updates = 0;
  uint32_t mask = 0;
  // True while reading goes on: false once the update past the limit is made.
  auto counted = [&] { return ++updates <= limit; };
  auto newValue = [&](uint8_t index) {
    const uint8_t pos = CoeffScan[index];
    nonzero[nonzeroCount++] = pos;
    bytes[pos] = static_cast<uint8_t>(r.ReadBit() ? 0u - mask : mask);
    return counted();
  };

  const uint32_t passes = r.Read(3) + 1;
  auto readPasses = [&] {
    for (uint32_t pass = 0; pass < passes; ++pass) {
      mask = 1u << (passes - 1 - pass);
      // One bit per earlier value: 1 moves it one step further from zero.
      const uint32_t earlier = nonzeroCount;
      for (uint32_t k = r.SkipZeros(earlier); k < earlier; k += 1 + r.SkipZeros(earlier - k - 1)) {
        r.Skip(1);
        uint8_t& b = bytes[nonzero[k]];
        b = static_cast<uint8_t>(b & 0x80 ? b - mask : b + mask);
        if (!counted()) return;
      }
      if (!WalkCodingList(r, list, newValue)) return;
    }
  };
  readPasses();
  *reader = r;
}

void ZelkAddResidue(const int8_t residue[64], uint8_t* dst, const uint8_t* src, ptrdiff_t pitch) {
  AddRows(reinterpret_cast<const uint8_t*>(residue), dst, pitch, src, pitch);
}

}  // namespace zelk
