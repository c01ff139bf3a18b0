// Finding the offset in the previous picture that best predicts an 8x8 block.
#pragma once
#include <cstdint>

namespace zelk::enc {

struct PlaneView {
  const uint8_t* pixels;
  uint32_t width, height, pitch;  // width and height multiples of 8
};

struct MotionVector {
  int dx = 0, dy = 0;
  uint32_t sad = 0xFFFFFFFFu;
};

enum class MotionSearch {
  kPattern,     // small diamond steps from the best of a few predictors
  kExhaustive,  // every offset of -15..15 in both directions
};

inline constexpr int kMotionRange = 15;

// The block at (x, y) of `source` (same geometry as `previous`). Offsets keep the whole source
// block inside the previous plane. predictors: offsets worth trying first (neighbours' vectors).
MotionVector FindMotion(const PlaneView& source, const PlaneView& previous, uint32_t x, uint32_t y,
                        MotionSearch kind, const MotionVector* predictors, uint32_t predictorCount);

}  // namespace zelk::enc
