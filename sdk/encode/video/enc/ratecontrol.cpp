#include "sdk/encode/video/enc/ratecontrol.h"

#include <algorithm>
#include <cmath>

namespace zelk::enc {

double LambdaForQuality(double quality) {
  // Each ten points of quality halve the price of a bit.
  return 0.5 * std::exp2((100.0 - std::clamp(quality, 1.0, 100.0)) / 10.0);
}

RateControl::RateControl(uint64_t bytesPerSecond, uint32_t framesPerSecond, uint64_t floorBytes)
    : bytesPerSecond_(bytesPerSecond),
      framesPerSecond_(std::max(1u, framesPerSecond)),
      floor_(floorBytes),
      lambda_(LambdaForQuality(60)) {}

uint64_t RateControl::Allowance(bool key) const {
  // The second ending k frames later holds the recent frames from index first on, this frame,
  // and k frames still to come, each at least the floor.
  const int64_t w = framesPerSecond_, r = int64_t(recent_.size());
  int64_t known = 0;
  for (uint64_t b : recent_) known += int64_t(b);
  int64_t allowed = int64_t(bytesPerSecond_);
  int64_t first = 0;
  for (int64_t k = 0; k < w; ++k) {
    for (; first < std::max<int64_t>(0, r + k - w + 1); ++first) known -= int64_t(recent_[first]);
    allowed = std::min(allowed, int64_t(bytesPerSecond_) - known - k * int64_t(floor_));
  }
  if (allowed <= 0) return 0;
  if (framesPerSecond_ == 1) return uint64_t(allowed);
  const uint64_t share = bytesPerSecond_ / framesPerSecond_;
  const uint64_t cap = key ? bytesPerSecond_ / 4 : 2 * share;
  return std::min(uint64_t(allowed), std::max(cap, share));
}

uint64_t RateControl::Room() const {
  uint64_t known = 0;
  for (uint64_t b : recent_) known += b;
  return bytesPerSecond_ > known ? bytesPerSecond_ - known : 0;
}

void RateControl::Record(uint64_t bytes) {
  // Steer what the frames add above the floor towards an even share of what the second leaves
  // above it, damped so that one odd frame does not swing the next ones.
  // What the frames so far fell behind the rate (or ran ahead of it) is spread over the next
  // second's worth of frames, so that the whole movie comes to the rate asked for.
  const double share = double(bytesPerSecond_) / framesPerSecond_;
  const double behind = share * double(frames_) - double(spent_);
  const double target = share + behind / framesPerSecond_;
  const double room = std::max(target - double(floor_), share / 8);
  const double ratio = std::max(double(bytes) - double(floor_), room / 16) / room;
  lambda_ = std::clamp(lambda_ * std::pow(ratio, 0.8), 0.05, kMaxLambda);
  ++frames_;
  spent_ += bytes;
  if (framesPerSecond_ == 1) return;
  recent_.push_back(bytes);
  if (recent_.size() > framesPerSecond_ - 1) recent_.erase(recent_.begin());
}

}  // namespace zelk::enc
