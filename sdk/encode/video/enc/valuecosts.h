// What each bundle value is likely to cost in a plane, learnt from the trees the same plane chose
// in the previous frame; before any, the rough sizes of EstimatedValueBits.
#pragma once
#include <array>
#include <cstdint>

#include "sdk/encode/video/enc/candidate.h"
#include "sdk/encode/video/planewriter.h"

namespace zelk::enc {

class ValueCosts {
 public:
  ValueCosts();

  // From the trees the plane was just written with.
  void Learn(const PlaneWriter& writer);

  // Bits of one value of `bundle`.
  float Bits(uint32_t bundle, int value) const {
    return bits_[bundle][static_cast<uint32_t>(value + kOffset) & 0x1FF];
  }
  // The candidate's direct bits and the values' bits.
  float CandidateBits(const Candidate& c) const;

 private:
  // Values run from -15 (offsets) to 255 (colours, patterns): shifted to index from 0.
  static constexpr int kOffset = 16;
  std::array<std::array<float, 512>, kBundleCount> bits_;
};

}  // namespace zelk::enc
