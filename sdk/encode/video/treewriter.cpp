/*
 * Writes code trees and the values coded with them. A tree is a code table plus the value each
 * entry stands for; Write and Length search for the value's entry and use that entry's code. Each
 * tree function puts the description into the stream and returns the tree the reader will build
 * from it, which is the one to code the following values with.
 */
#include "sdk/encode/video/treewriter.h"

#include "sdk/decode/video/codetables.h"

namespace zelk::enc {

namespace {

// The first match wins, so a value listed twice uses its earlier entry.
uint32_t EntryOf(const TreeCode& t, uint32_t value) {
  for (uint32_t e = 0; e < 16; ++e)
    if (t.symbols[e] == value) return e;
  return 0;
}

}  // namespace

void TreeCode::Write(VideoBitWriter& w, uint32_t value) const {
  if (counts) ++counts[value & 15];
  const CodeWord c = kCodeTables.codes[table][EntryOf(*this, value)];
  w.Put(c.bits, c.length);
}

uint32_t TreeCode::Length(uint32_t value) const {
  return kCodeTables.codes[table][EntryOf(*this, value)].length;
}

TreeCode WriteIdentityTree(VideoBitWriter& w) {
  w.Put(0, 4);
  return TreeCode{};
}

TreeCode WriteListedTree(VideoBitWriter& w, uint32_t table, const std::vector<uint8_t>& listed) {
  TreeCode t;
  t.table = static_cast<uint8_t>(table);
  w.Put(table, 4);
  w.PutBit(1);
  // Three bits hold the size less one, so the list must have 1 to 8 values.
  w.Put(static_cast<uint32_t>(listed.size() - 1), 3);
  bool used[16] = {};
  uint32_t next = 0;
  for (uint8_t v : listed) {
    w.Put(v, 4);
    t.symbols[next++] = v;
    used[v] = true;
  }
  // A list of 5, 2 continues with 0, 1, 3, 4, 6 and so on. With repeats more values remain than
  // entries, hence the bound on next.
  for (uint32_t v = 0; v < 16 && next < 16; ++v)
    if (!used[v]) t.symbols[next++] = static_cast<uint8_t>(v);
  return t;
}

TreeCode WriteMergedTree(VideoBitWriter& w, uint32_t table, const std::array<uint8_t, 16>& order) {
  // Sorting the values by their wanted position with the reader's own merges: each choice the
  // sort makes is the bit the reader needs.
  uint32_t rank[16];
  // Inverts the order: rank[v] is the entry that value v must end up at, and the merges below sort
  // by it.
  for (uint32_t i = 0; i < 16; ++i) rank[order[i]] = i;
  w.Put(table, 4);
  w.PutBit(0);
  // The 3 announces the merge passes for sizes 2, 4 and 8 that follow the pairwise swaps.
  w.Put(3, 2);
  std::array<uint8_t, 16> cur;
  for (uint32_t i = 0; i < 16; i += 2) {
    const bool swap = rank[i + 1] < rank[i];
    w.PutBit(swap);
    cur[i] = static_cast<uint8_t>(swap ? i + 1 : i);
    cur[i + 1] = static_cast<uint8_t>(swap ? i : i + 1);
  }
  for (uint32_t size = 2; size < 16; size *= 2) {
    std::array<uint8_t, 16> next;
    for (uint32_t g = 0; g < 16; g += 2 * size) {
      uint32_t a = g, b = g + size, out = g;
      const uint32_t aEnd = g + size, bEnd = g + 2 * size;
      // A bit is written only while both halves have values left; after that the reader can copy
      // the rest unaided. Merging two halves of 8 thus takes 8 to 15 bits.
      while (a < aEnd && b < bEnd) {
        const bool takeB = rank[cur[b]] < rank[cur[a]];
        w.PutBit(takeB);
        next[out++] = takeB ? cur[b++] : cur[a++];
      }
      while (a < aEnd) next[out++] = cur[a++];
      while (b < bEnd) next[out++] = cur[b++];
    }
    cur = next;
  }
  TreeCode t;
  t.table = static_cast<uint8_t>(table);
  // After the last pass the values stand in rank order, so this equals the order passed in.
  t.symbols = cur;
  return t;
}

}  // namespace zelk::enc
