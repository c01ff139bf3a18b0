/*
 * Builds the transform table block for length 2048 at compile time and hands out a pointer to that
 * one constant, needing no set-up call.
 */
#include "sdk/decode/audio/audiotransformtables.h"

#include <array>

namespace zelk {

namespace {

constexpr std::array<float, kSharedTableFloats> MakeSharedTable() {
  std::array<float, kSharedTableFloats> table{};
  BuildTransformTables(kSharedTableLength, table.data());
  return table;
}

constexpr std::array<float, kSharedTableFloats> kSharedTable = MakeSharedTable();

}  // namespace

const float* AudioSharedTransformTable() {
  return kSharedTable.data();
}

}  // namespace zelk
