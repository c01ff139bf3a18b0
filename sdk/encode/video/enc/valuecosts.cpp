/*
 * Keeps a table of bit sizes by bundle and value, with which candidates are priced before the
 * plane's real trees exist. The constructor fills it with rough estimates, Learn overwrites
 * entries with code lengths from a writer's current trees, and CandidateBits adds up the entries
 * for a candidate. Entries that Learn does not set keep their estimate.
 */
#include "sdk/encode/video/enc/valuecosts.h"

#include <algorithm>
#include <cstdlib>

namespace zelk::enc {

namespace {

// Writes the tree only for the TreeCode that comes back; the bits are dropped. The lengths
// therefore match those the plane is coded with.
TreeCode CodeOf(const TreeSpec& layout) {
  VideoBitWriter scratch;
  switch (layout.form) {
    case TreeSpec::kListed:
      return WriteListedTree(scratch, layout.table, layout.listed);
    case TreeSpec::kMerged:
      return WriteMergedTree(scratch, layout.table, layout.order);
    default:
      return WriteIdentityTree(scratch);
  }
}

}  // namespace

ValueCosts::ValueCosts() {
  for (uint32_t b = 0; b < kBundleCount; ++b) bits_[b].fill(float(EstimatedValueBits(b)));
}

void ValueCosts::Learn(const PlaneWriter& writer) {
  TreeCode trees[kBundleCount];
  for (uint32_t b : {kBundleBlockTypes, kBundleSubBlockTypes, kBundleColours, kBundlePatterns,
                     kBundleXOffsets, kBundleYOffsets, kBundleRuns})
    trees[b] = CodeOf(writer.Tree(b));
  // A colour's high nibble is coded with one of sixteen trees. The table assumes the tree of that
  // same nibble: 0x5A costs the length of 5 in context tree 5 plus the length of 10 in the colour
  // tree.
  TreeCode context[16];
  for (uint32_t h = 0; h < 16; ++h) context[h] = CodeOf(writer.ColourContextTree(h));
  auto set = [&](uint32_t bundle, int value, float bits) {
    // Must index as Bits does: -15 lands at 1 and 255 at 271.
    bits_[bundle][static_cast<uint32_t>(value + kOffset) & 0x1FF] = bits;
  };
  for (int v = 0; v < 16; ++v) {
    // Repeat codes make long runs of one type cheaper than its code; a bit is the least a type
    // value is counted at.
    set(kBundleBlockTypes, v, float(std::max(1u, trees[kBundleBlockTypes].Length(v))));
    set(kBundleSubBlockTypes, v, float(trees[kBundleSubBlockTypes].Length(v)));
    set(kBundleRuns, v, float(trees[kBundleRuns].Length(v)));
  }
  // Offsets are priced as a magnitude plus a sign bit that 0 does without: -3 costs the length of
  // 3 plus 1.
  for (int v = -15; v <= 15; ++v)
    for (uint32_t b : {kBundleXOffsets, kBundleYOffsets})
      set(b, v, float(trees[b].Length(uint32_t(std::abs(v))) + (v != 0)));
  // Colours mostly follow one of a like high nibble.
  for (int v = 0; v < 256; ++v) {
    set(kBundleColours, v,
        float(context[v >> 4].Length(uint32_t(v >> 4)) + trees[kBundleColours].Length(v & 15)));
    set(kBundlePatterns, v,
        float(trees[kBundlePatterns].Length(v & 15) + trees[kBundlePatterns].Length(v >> 4)));
  }
}

float ValueCosts::CandidateBits(const Candidate& c) const {
  float bits = float(c.bits.BitCount());
  for (uint32_t i = 0; i < c.valueCount; ++i) bits += Bits(c.values[i].bundle, c.values[i].value);
  return bits;
}

}  // namespace zelk::enc
