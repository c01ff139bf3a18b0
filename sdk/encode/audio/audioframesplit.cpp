#include "sdk/encode/audio/audioframesplit.h"

namespace zelk::enc {

namespace {

constexpr uint32_t kPcmUnitBytes = 16;  // decodedBytes counts in multiples of this

}  // namespace

AudioFrameSplit::AudioFrameSplit(uint32_t rate, uint32_t channels, uint32_t frameRate,
                                 uint32_t frameRateDiv)
    : perFrame_(uint64_t(rate) * frameRateDiv),
      frameRate_(frameRate),
      unit_(kPcmUnitBytes / (2 * channels)) {
  // Each frame's exact share is below ceil(perFrame / frameRate) + 1, and rounding both ends of
  // it to the unit adds at most one unit.
  const uint64_t most = (perFrame_ + frameRate_ - 1) / frameRate_ + unit_;
  maxFrameSamples_ = uint32_t(most > UINT32_MAX ? UINT32_MAX : most);
}

AudioFrameSplit::Step AudioFrameSplit::StepAfter() const {
  const uint64_t total = remainder_ + perFrame_;
  const uint64_t exact = exact_ + total / frameRate_;
  return {exact, total % frameRate_, (exact + unit_ / 2) / unit_ * unit_};
}

uint32_t AudioFrameSplit::Next() {
  const Step s = StepAfter();
  const auto samples = uint32_t(s.rounded - rounded_);
  exact_ = s.exact;
  remainder_ = s.remainder;
  rounded_ = s.rounded;
  return samples;
}

uint32_t AudioFrameSplit::Peek() const {
  return uint32_t(StepAfter().rounded - rounded_);
}

}  // namespace zelk::enc
