/*
 * Fills the lookup tables that replace per-pixel multiplication, clamping and channel reduction in
 * the scalar kernels.
 */
#include "sdk/decode/convert/scalartables.h"

#include <algorithm>

namespace zelk {

void BuildScalarMaps(ScalarTables& t) {
  for (int y = 0; y < 256; ++y) {
    // Above 235 the product would pass 255 and wrap in a byte; 234 still gives 254.
    t.lumaMap[y] = y <= 15 ? 0 : y >= 235 ? 255 : uint8_t(((y - 16) * 76392) >> 16);
  }
  for (int c = 0; c < 256; ++c) t.chromaMap[c] = int8_t(((c - 128) * 26572) >> 16);
  t.mapsBuilt = true;
}

void BuildClampTable(ScalarTables& t, const ChannelLayout& l) {
  const uint32_t m = std::max({l.redShift, l.greenShift, l.blueShift});
  t.maxShift = m;
  // One table shifted by m serves all channels, so placement makes up the difference: 6-bit green
  // at bit 5 with m = 3 lands at 5 - 2 + 3 = 6, leaving its lowest bit 0.
  t.place[kRed] = l.redPos - l.redShift + m;
  t.place[kGreen] = l.greenPos - l.greenShift + m;
  t.place[kBlue] = l.bluePos - l.blueShift + m;
  for (int i = 0; i < kClampSize; ++i) {
    t.clamp[i] = uint32_t(std::clamp(i - kClampBase, 0, 255)) >> m;
  }
}

void BuildCubeTables(ScalarTables& t, const ChannelLayout& l) {
  const uint32_t pos[3] = {l.redPos, l.greenPos, l.bluePos};
  const uint32_t shift[3] = {l.redShift, l.greenShift, l.blueShift};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < kClampSize; ++i) {
      const int k = std::clamp(i - kClampBase, 0, 255);
      t.cube[c][i] = uint8_t((k >> shift[c]) << pos[c]);
    }
  }
}

}  // namespace zelk
