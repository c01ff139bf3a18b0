#include "sdk/encode/video/enc/ratecontrol.h"

#include <algorithm>
#include <cmath>

namespace zelk::enc {

double LambdaForQuality(double quality) {
  // Each ten points of quality halve the price of a bit.
  return 0.5 * std::exp2((100.0 - std::clamp(quality, 1.0, 100.0)) / 10.0);
}

RateControl::RateControl(uint64_t bytesPerSecond, uint32_t framesPerSecond)
    : bytesPerSecond_(bytesPerSecond),
      framesPerSecond_(std::max(1u, framesPerSecond)),
      lambda_(LambdaForQuality(60)) {}

uint64_t RateControl::Allowance() const {
  return bytesPerSecond_ > recentSum_ ? bytesPerSecond_ - recentSum_ : 0;
}

void RateControl::Record(uint64_t bytes) {
  // Steer towards an even share of the second: lambda moves with the ratio of what the frame
  // took to its share, damped so that one odd frame does not swing the next ones.
  const double share = double(bytesPerSecond_) / framesPerSecond_;
  const double ratio = std::max(double(bytes), 1.0) / share;
  lambda_ = std::clamp(lambda_ * std::pow(ratio, 0.6), 0.05, kMaxLambda);
  if (framesPerSecond_ == 1) return;
  recent_.push_back(bytes);
  recentSum_ += bytes;
  if (recent_.size() > framesPerSecond_ - 1) {
    recentSum_ -= recent_.front();
    recent_.erase(recent_.begin());
  }
}

}  // namespace zelk::enc
