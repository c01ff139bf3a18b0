// Choosing each tree of a plane (code table and symbol order) from how often it codes each value.
#pragma once
#include <cstdint>

#include "sdk/encode/video/planewriter.h"

namespace zelk::enc {

// The tree that codes `counts` in the fewest bits, the tree's own bits included.
TreeSpec ChooseTree(const uint32_t counts[16]);

// Counts the plane's symbols and sets every tree of the writer. `scratch` takes bits meanwhile.
void ChooseTrees(PlaneWriter& writer, VideoBitWriter& scratch);

}  // namespace zelk::enc
