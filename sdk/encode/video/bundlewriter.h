// Writing the chunks of the nine value streams of a plane: a count field and the values in the
// coding of their bundle.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/encode/bitwriter.h"
#include "sdk/encode/video/treewriter.h"

namespace zelk::enc {

// The trees of one plane, as the reader will have built them, and the colour state that runs
// through the plane.
struct PlaneTrees {
  TreeCode bundles[kBundleCount];  // the two DC entries are unused
  TreeCode colourContext[16];
  uint32_t previousHigh = 0;
};

// Block types and sub-types (0 to 11 unless all are equal); runs of a repeated value use the
// repeat codes.
void WriteTypeValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values);
// Colours as stored bytes. With oldLayout they are coded as sign and magnitude around 128; the
// byte 0 has no such code and is written as 1.
void WriteColourValues(VideoBitWriter& w, PlaneTrees& trees, const std::vector<int>& values,
                       bool oldLayout);
void WritePatternValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values);
// Offsets, -15 to 15.
void WriteSignedValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values);
// Runs, 0 to 15.
void WritePlainValues(VideoBitWriter& w, const TreeCode& tree, const std::vector<int>& values);
// DC values (signed 16-bit); the first is 0 to 2047 for intra, -1023 to 1023 for inter.
void WriteDcValues(VideoBitWriter& w, const std::vector<int>& values, bool signedStart);

// The count field of `which` for a plane `width` wide, then the values; an empty chunk writes the
// count 0, which ends the bundle for the rest of the plane.
void WriteBundleChunk(VideoBitWriter& w, uint32_t which, uint32_t width, PlaneTrees& trees,
                      const std::vector<int>& values, bool oldLayout);

}  // namespace zelk::enc
