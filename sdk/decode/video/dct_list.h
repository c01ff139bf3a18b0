// The coding list that coefficient and residue reading and writing share: groups of coded indices
// that split as their bits come in, and single values waiting for a later pass.
#pragma once
#include <cstdint>

#include "sdk/decode/video/bitreader.h"

namespace zelk::dct_detail {

enum EntryMode : uint8_t {
  kGroupOfTwenty = 0,   // index i: values i to i + 19
  kGroupOfSixteen = 1,  // index i: values i to i + 15
  kGroupOfFour = 2,     // index i: values i to i + 3
  kSingle = 3,          // one value that was not yet significant
};

struct CodingEntry {
  uint8_t index;
  uint8_t mode;
};

// Each index 0 to 63 is coded at most once, so a block sees at most 64 front insertions; the three
// groups of twenty split into nine appended groups of four. A fixed array with room in front of the
// initial entries therefore never overflows, whatever the bits. Entries that are done leave the
// list at once (the walk closes the gap), so a pass meets only entries that read a bit.
struct CodingList {
  static constexpr uint32_t kFrontRoom = 64;
  CodingEntry entries[kFrontRoom + 6 + 9];
  uint32_t head = kFrontRoom;
  uint32_t tail = kFrontRoom;

  void Append(uint8_t index, uint8_t mode) { entries[tail++] = {index, mode}; }
  void PushFront(uint8_t index, uint8_t mode) { entries[--head] = {index, mode}; }
};

// One pass over the list, for the reader and the writer alike. Every entry has one bit: 0 leaves
// it as it is (a run of these is passed in one step), 1 makes it split or code its values.
// Entries appended during the pass are walked in it; entries put at the front wait for the next
// pass (which meets them in reverse order of insertion). newValue(i) is called for each index that
// becomes significant and returns false to end the pass at once; the pass then returns false too,
// leaving the list unusable. The coder gives the bits (reads them, or decides and writes them):
//   uint32_t Closed(const CodingEntry* next, uint32_t n): how many of the next n entries in a row
//     have a 0 (taking those bits);
//   void Open(): takes the 1 of the entry after them;
//   bool Opens(const CodingEntry& e): the bit of an entry met again in its new form;
//   bool Waits(uint8_t v): the bit of value v of an opened group, 1 = not significant yet.
template <class Coder, class NewValue>
bool WalkCodingPass(CodingList& list, Coder& coder, NewValue& newValue) {
  auto codeValue = [&](uint8_t v) {
    if (coder.Waits(v)) {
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

  // Entries from `start` on are met at e and, while they last, written back at keep <= e; front
  // insertions go below start, so the list stays one piece.
  const uint32_t start = list.head;
  uint32_t keep = start;
  for (uint32_t e = start; e < list.tail;) {
    const uint32_t staying = coder.Closed(&list.entries[e], list.tail - e);
    if (keep != e) {
      for (uint32_t k = 0; k < staying; ++k) list.entries[keep + k] = list.entries[e + k];
    }
    keep += staying;
    e += staying;
    if (e == list.tail) break;
    coder.Open();
    CodingEntry entry = list.entries[e++];
    for (;;) {
      const uint8_t i = entry.index;
      if (entry.mode == kGroupOfTwenty) {
        entry = {static_cast<uint8_t>(i + 4), kGroupOfSixteen};
        if (!codeFour(i)) return false;
      } else if (entry.mode == kGroupOfSixteen) {
        entry.mode = kGroupOfFour;
        for (uint8_t step = 4; step <= 12; step += 4) {
          list.Append(static_cast<uint8_t>(i + step), kGroupOfFour);
        }
      } else {
        if (!(entry.mode == kGroupOfFour ? codeFour(i) : newValue(i))) return false;
        break;  // done: it leaves the list
      }
      if (!coder.Opens(entry)) {
        list.entries[keep++] = entry;
        break;
      }
    }
  }
  list.tail = keep;
  return true;
}

// The bits come from the stream.
struct StreamCoder {
  VideoBitReader& reader;

  uint32_t Closed(const CodingEntry*, uint32_t n) { return reader.SkipZeros(n); }
  void Open() { reader.Skip(1); }
  bool Opens(const CodingEntry&) { return reader.ReadBit() != 0; }
  bool Waits(uint8_t) { return reader.ReadBit() != 0; }
};

template <class NewValue>
bool WalkCodingList(VideoBitReader& reader, CodingList& list, NewValue& newValue) {
  StreamCoder coder{reader};
  return WalkCodingPass(list, coder, newValue);
}

}  // namespace zelk::dct_detail
