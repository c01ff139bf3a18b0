// The block types of a plane: the values of the block-type bundle, and of the sub-type bundle
// for the types a scaled block draws at double size. The decoder and the encoder number blocks
// by this one list.
#pragma once
#include <cstdint>

namespace zelk {

enum BlockType : uint32_t {
  kSkipBlock = 0,
  kScaledBlock = 1,
  kMotionBlock = 2,
  kRunBlock = 3,
  kResidueBlock = 4,
  kIntraBlock = 5,
  kFillBlock = 6,
  kInterBlock = 7,
  kPatternBlock = 8,
  kRawBlock = 9,
};

}  // namespace zelk
