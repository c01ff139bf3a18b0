/*
 * Picks trees by their exact cost: the bits that describe the tree plus each value's count times
 * its code length. ChooseTree weighs the identity tree against a merged tree and several listed
 * trees for each code table, and the earlier one wins a tie. ChooseTrees takes the counts from a
 * trial write of the plane, so the rows must already be in the writer; the trees it sets then
 * serve the final write.
 */
#include "sdk/encode/video/enc/treechoice.h"

#include <algorithm>
#include <numeric>

#include "sdk/decode/video/codetables.h"

namespace zelk::enc {

namespace {

// Bits of a merged tree for an order: the fixed part and one bit per merge choice.
uint32_t MergedTreeBits(uint32_t table, const std::array<uint8_t, 16>& order) {
  // The merge choices, and so the length, depend on the order, so the tree is written to a
  // throwaway writer and measured: 39 bits at least, 56 at most.
  VideoBitWriter w;
  WriteMergedTree(w, table, order);
  return static_cast<uint32_t>(w.BitCount());
}

// symbols[e] is the value that entry e stands for, so each entry's length is weighted by the count
// of its value.
uint64_t DataBits(uint32_t table, const std::array<uint8_t, 16>& symbols,
                  const uint32_t counts[16]) {
  uint64_t bits = 0;
  for (uint32_t e = 0; e < 16; ++e)
    bits += uint64_t{counts[symbols[e]]} * kCodeTables.codes[table][e].length;
  return bits;
}

}  // namespace

TreeSpec ChooseTree(const uint32_t counts[16]) {
  std::array<uint8_t, 16> byCount;
  std::iota(byCount.begin(), byCount.end(), uint8_t{0});
  // The stable sort leaves equal counts in ascending value order, so equal input gives equal
  // trees.
  std::stable_sort(byCount.begin(), byCount.end(),
                   [&](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
  uint32_t used = 0;
  for (uint32_t v = 0; v < 16; ++v) used += counts[v] != 0;

  TreeSpec best;  // the identity tree: 4 bits, 4 bits a symbol
  uint64_t bestBits =
      4 + DataBits(0, best.order = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, counts);
  // With nothing to code only the tree's own bits matter, and no other form is as short as 4 bits.
  if (used == 0) return best;
  for (uint32_t table = 1; table < kCodeTableCount; ++table) {
    // Entries by code length, shortest first; the most frequent values take them.
    std::array<uint8_t, 16> entries;
    std::iota(entries.begin(), entries.end(), uint8_t{0});
    std::stable_sort(entries.begin(), entries.end(), [&](uint8_t a, uint8_t b) {
      return kCodeTables.codes[table][a].length < kCodeTables.codes[table][b].length;
    });
    std::array<uint8_t, 16> order;
    // The i-th shortest entry takes the i-th most frequent value, which gives the fewest data bits
    // this table allows; the order is indexed by entry, as the tree writer expects.
    for (uint32_t i = 0; i < 16; ++i) order[entries[i]] = byCount[i];
    const uint64_t merged = MergedTreeBits(table, order) + DataBits(table, order, counts);
    if (merged < bestBits) {
      bestBits = merged;
      best = TreeSpec{TreeSpec::kMerged, table, {}, order};
    }
    // A listed tree names the first few entries; the rest follow in ascending order.
    for (uint32_t n = 1; n <= std::min<uint32_t>(8, used); ++n) {
      // Listed trees give up part of that ideal order for a shorter description. This rebuilds the
      // full order the reader will derive, so that unlisted values are priced at their real
      // entries.
      std::array<uint8_t, 16> listed;
      bool taken[16] = {};
      for (uint32_t i = 0; i < n; ++i) taken[listed[i] = order[i]] = true;
      uint32_t next = n;
      for (uint8_t v = 0; v < 16; ++v)
        if (!taken[v]) listed[next++] = v;
      // The 8 fixed bits are 4 for the table, 1 for the form and 3 for the list length; three
      // listed values make 20 bits.
      const uint64_t bits = 8 + 4 * n + DataBits(table, listed, counts);
      if (bits < bestBits) {
        bestBits = bits;
        best = TreeSpec{
            TreeSpec::kListed, table, std::vector<uint8_t>(order.begin(), order.begin() + n), {}};
      }
    }
  }
  return best;
}

void ChooseTrees(PlaneWriter& writer, VideoBitWriter& scratch) {
  // One counting pass serves all the trees, since it counts values and not code bits; setting one
  // tree does not disturb the counts for the next.
  const SymbolCounts counts = writer.CountSymbols(scratch);
  for (uint32_t b : {kBundleBlockTypes, kBundleSubBlockTypes, kBundleColours, kBundlePatterns,
                     kBundleXOffsets, kBundleYOffsets, kBundleRuns})
    writer.SetTree(b, ChooseTree(counts.bundles[b]));
  for (uint32_t h = 0; h < 16; ++h)
    writer.SetColourContextTree(h, ChooseTree(counts.colourContext[h]));
}

}  // namespace zelk::enc
