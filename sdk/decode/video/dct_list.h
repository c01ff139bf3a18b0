// The coding list that coefficient and residue reading share: groups of coded indices that split
// as their bits come in, and single values waiting for a later pass.
#pragma once
#include <cstdint>

#include "sdk/decode/video/bitreader.h"

namespace zelk::dct_detail {

enum EntryMode : uint8_t {
  kGroupOfTwenty = 0,   // index i: values i to i + 19
  kGroupOfSixteen = 1,  // index i: values i to i + 15
  kGroupOfFour = 2,     // index i: values i to i + 3
  kSingle = 3,          // one value that was not yet significant
  kRemoved = 4,
};

struct CodingEntry {
  uint8_t index;
  uint8_t mode;
};

// Each index 0 to 63 is coded at most once, so a block sees at most 64 front insertions; the three
// groups of twenty split into nine appended groups of four. A fixed array with room in front of the
// initial entries therefore never overflows, whatever the bits.
struct CodingList {
  static constexpr uint32_t kFrontRoom = 64;
  CodingEntry entries[kFrontRoom + 6 + 9];
  uint32_t head = kFrontRoom;
  uint32_t tail = kFrontRoom;

  void Append(uint8_t index, uint8_t mode) { entries[tail++] = {index, mode}; }
  void PushFront(uint8_t index, uint8_t mode) { entries[--head] = {index, mode}; }
};

// One pass over the list. Entries appended during the pass are walked in it; entries put at the
// front wait for the next pass (which meets them in reverse order of insertion). newValue(i) is
// called for each index that becomes significant and returns false to end reading at once; the
// pass then returns false too.
template <class NewValue>
bool WalkCodingList(VideoBitReader& reader, CodingList& list, NewValue& newValue) {
  auto codeValue = [&](uint8_t v) {
    if (reader.ReadBit()) {
      list.PushFront(v, kSingle);
      return true;
    }
    return newValue(v);
  };
  auto codeFour = [&](uint8_t first) {
    for (uint8_t v = first; v < first + 4; ++v) {
      if (!codeValue(v)) return false;
    }
    return true;
  };

  for (uint32_t e = list.head; e < list.tail; ++e) {
    for (;;) {
      CodingEntry& entry = list.entries[e];
      if (entry.mode == kRemoved || !reader.ReadBit()) break;
      const uint8_t i = entry.index;
      if (entry.mode == kGroupOfTwenty) {
        entry = {static_cast<uint8_t>(i + 4), kGroupOfSixteen};
        if (!codeFour(i)) return false;
        continue;  // the same entry again, now a group of sixteen
      }
      if (entry.mode == kGroupOfSixteen) {
        entry.mode = kGroupOfFour;
        for (uint8_t step = 4; step <= 12; step += 4) {
          list.Append(static_cast<uint8_t>(i + step), kGroupOfFour);
        }
        continue;
      }
      const bool groupOfFour = entry.mode == kGroupOfFour;
      entry.mode = kRemoved;
      const bool more = groupOfFour ? codeFour(i) : newValue(i);
      if (!more) return false;
      break;
    }
  }
  return true;
}

}  // namespace zelk::dct_detail
