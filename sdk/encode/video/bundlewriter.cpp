/*
 * Codes the collected values of one bundle into the bit stream. WriteBundleChunk writes their
 * count and picks the coder for the bundle; it stops at an empty list, which the coders rely on
 * because they look at values[0]. The type, colour, signed and plain coders begin with a bit that
 * tells whether all values are equal, and then store just one. The colour coder also carries
 * previousHigh from chunk to chunk, so colour chunks must be coded in stream order.
 */
#include "sdk/encode/video/bundlewriter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "sdk/decode/video/bundles.h"

namespace zelk::enc {

namespace {

bool AllEqual(const std::vector<int>& v) {
  return std::all_of(v.begin(), v.end(), [&](int x) { return x == v[0]; });
}

}  // namespace

void WriteTypeValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values) {
  if (AllEqual(values)) {
    w.PutBit(1);
    w.Put(static_cast<uint32_t>(values[0]), 4);
    return;
  }
  w.PutBit(0);
  // Codes 12 to 15 repeat the last value 4, 8, 12 or 32 times, longest tried first, so a plain
  // value must stay below 12. After a 3, 21 more of them become code 14 (12 copies), code 13 (8
  // copies) and one plain 3.
  static constexpr uint32_t kRepeats[4][2] = {{32, 15}, {12, 14}, {8, 13}, {4, 12}};
  // Starting from 0 lets a list that opens with zeros use a repeat code at once.
  int last = 0;
  for (size_t i = 0; i < values.size();) {
    size_t same = 0;
    while (i + same < values.size() && values[i + same] == last) ++same;
    bool repeated = false;
    for (const auto& [copies, code] : kRepeats) {
      if (same >= copies) {
        tree.Write(w, code);
        i += copies;
        repeated = true;
        break;
      }
    }
    if (repeated) continue;
    tree.Write(w, static_cast<uint32_t>(values[i]));
    last = values[i++];
  }
}

void WriteColourValues(VideoBitWriter& w, PlaneTrees& trees, const std::vector<int>& values,
                       bool oldLayout) {
  const bool allSame = AllEqual(values);
  w.PutBit(allSame);
  const size_t count = allSame ? 1 : values.size();
  for (size_t i = 0; i < count; ++i) {
    uint32_t v = static_cast<uint32_t>(values[i]) & 0xFF;
    if (oldLayout) {
      // Stored byte = (+-m) - 128: undo the offset, then code the sign in the top bit.
      const auto s = static_cast<int8_t>(static_cast<uint8_t>(v + 128));
      // 200 gives s = 72 and is coded as 72; 100 gives s = -28 and is coded as 0x80 + 28 = 0x9C. A
      // magnitude of 128 does not fit 7 bits, so 0 is coded like 1, as 0xFF.
      v = s >= 0 ? static_cast<uint32_t>(s) : 0x80u | static_cast<uint32_t>(s == -128 ? 127 : -s);
    }
    const uint32_t h = v >> 4;
    // The high half picks its tree by the high half before it, and the low half uses the bundle's
    // own tree. 0x9C writes 9, then 12, and leaves 9 as the next context.
    trees.colourContext[trees.previousHigh].Write(w, h);
    trees.bundles[kBundleColours].Write(w, v & 15);
    trees.previousHigh = h;
  }
}

void WritePatternValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values) {
  for (int v : values) {
    // Low half first, the other way round than colours: 0xA3 writes 3, then 10.
    tree.Write(w, static_cast<uint32_t>(v) & 15);
    tree.Write(w, (static_cast<uint32_t>(v) >> 4) & 15);
  }
}

namespace {

// Without a tree the magnitude takes 4 plain bits, so it must be below 16. Zero gets no sign bit;
// -3 is 3 followed by a 1.
void PutSigned(VideoBitWriter& w, const TreeCode* tree, int v) {
  const auto m = static_cast<uint32_t>(std::abs(v));
  if (tree) {
    tree->Write(w, m);
  } else {
    w.Put(m, 4);
  }
  if (m != 0) w.PutBit(v < 0);
}

}  // namespace

void WriteSignedValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values) {
  const bool allSame = AllEqual(values);
  w.PutBit(allSame);
  if (allSame) {
    PutSigned(w, nullptr, values[0]);
    return;
  }
  for (int v : values) PutSigned(w, &tree, v);
}

void WritePlainValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values) {
  const bool allSame = AllEqual(values);
  w.PutBit(allSame);
  if (allSame) {
    w.Put(static_cast<uint32_t>(values[0]), 4);
    return;
  }
  for (int v : values) tree.Write(w, static_cast<uint32_t>(v));
}

void WriteDcValues(VideoBitWriter& w, const std::vector<int>& values, bool signedStart) {
  int32_t v = values[0];
  // A signed start has 10 bits of magnitude and a sign unless it is 0; an unsigned one has 11
  // bits, so 0 to 2047.
  if (signedStart) {
    w.Put(static_cast<uint32_t>(std::abs(v)), 10);
    if (v != 0) w.PutBit(v < 0);
  } else {
    w.Put(static_cast<uint32_t>(v), 11);
  }
  for (size_t i = 1; i < values.size();) {
    const size_t group = std::min<size_t>(8, values.size() - i);
    // Deltas between the 16-bit values, each taken the short way round.
    int32_t deltas[8];
    uint32_t width = 0;
    for (size_t k = 0; k < group; ++k) {
      // From 30000 to -30000 the difference -60000 wraps to 5536. v then becomes 35536, equal to
      // -30000 in 16 bits, so later deltas still come out right.
      deltas[k] = static_cast<int16_t>(static_cast<uint16_t>(values[i + k] - v));
      v += deltas[k];
      width = std::max(
          width, static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::abs(deltas[k])))));
    }
    // One width serves the whole group: deltas 3, -1 and 0 need 2 bits each, plus a sign for the
    // first two. Width 0 means that the group repeats the value before it and takes no more bits.
    w.Put(width, 4);
    if (width != 0) {
      for (size_t k = 0; k < group; ++k) {
        w.Put(static_cast<uint32_t>(std::abs(deltas[k])), width);
        if (deltas[k] != 0) w.PutBit(deltas[k] < 0);
      }
    }
    i += group;
  }
}

void WriteBundleChunk(VideoBitWriter& w, uint32_t which, uint32_t width, PlaneTrees& trees,
                      const std::vector<int>& values, bool oldLayout) {
  const BundleLimits limits = ComputeBundleLimits(width);
  w.Put(static_cast<uint32_t>(values.size()), limits.countBits[which]);
  if (values.empty()) return;
  const TreeCode& tree = trees.bundles[which];
  switch (which) {
    case kBundleBlockTypes:
    case kBundleSubBlockTypes:
      return WriteTypeValues(w, tree, values);
    case kBundleColours:
      return WriteColourValues(w, trees, values, oldLayout);
    case kBundlePatterns:
      return WritePatternValues(w, tree, values);
    case kBundleXOffsets:
    case kBundleYOffsets:
      return WriteSignedValues(w, tree, values);
    case kBundleDcIntra:
    case kBundleDcInter:
      // Only the inter DC values start with a sign.
      return WriteDcValues(w, values, which == kBundleDcInter);
    default:
      return WritePlainValues(w, tree, values);
  }
}

}  // namespace zelk::enc
