// The scalar variant's lookup tables: luma and chroma maps, the RGB clamp table with its channel
// placements, and the colour-cube byte tables.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"

namespace zelk {

// LumaMap and ChromaMap; they never change once built.
void BuildScalarMaps(ScalarTables& t);
// The clamp table and placements for the RGB layout (scalar reduction shifts).
void BuildClampTable(ScalarTables& t, const ChannelLayout& layout);
// The three colour-cube byte tables for the layout.
void BuildCubeTables(ScalarTables& t, const ChannelLayout& layout);

inline int ClampIndex(int k) {
  return k < -kClampBase                ? -kClampBase
         : k >= kClampSize - kClampBase ? kClampSize - kClampBase - 1
                                        : k;
}

// The three table indices of one pixel: red, green, blue.
struct ScalarIndices {
  int r, g, b;
};
inline ScalarIndices IndicesOf(const ScalarTables& t, uint8_t y, uint8_t u, uint8_t v, int d) {
  const int yy = t.lumaMap[y] + d, uu = t.chromaMap[u], vv = t.chromaMap[v];
  return {yy + 4 * vv - 2, yy - uu - 2 * vv + 1, yy + 5 * uu - 1};
}

}  // namespace zelk
