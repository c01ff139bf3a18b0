// How much each frame may cost: a constant quality, or a data rate that holds over every second.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/encode/video/enc/frameencoder.h"

namespace zelk::enc {

// The cost of a bit in squared error for a quality of 1 (smallest) to 100 (best).
double LambdaForQuality(double quality);

// Keeps every run of `framesPerSecond` consecutive frames within `bytesPerSecond` (the window a
// reader uses for the movie's peak rate) and steers lambda so that frames use the budget evenly.
class RateControl {
 public:
  // floorBytes: what the cheapest frame (every block kept from the picture before) takes.
  RateControl(uint64_t bytesPerSecond, uint32_t framesPerSecond, uint64_t floorBytes);

  double lambda() const { return lambda_; }
  // The cheapest frame may change with the sound that frames carry.
  void SetFloor(uint64_t floorBytes) { floor_ = floorBytes; }
  // The most the next frame may take: what keeps every second that holds it within the rate
  // once the frames after it take at least the floor, and no more than a share that leaves room
  // for the rest of a second (larger for key frames).
  uint64_t Allowance(bool key) const;
  // What the second ending with the next frame has left, whatever comes after.
  uint64_t Room() const;
  // A frame came out too large: the next attempt at it costs bits more dearly.
  void Tighten() { lambda_ = std::min(lambda_ * 3, kMaxLambda); }
  // The frame is settled at `bytes`.
  void Record(uint64_t bytes);

  static constexpr double kMaxLambda = 1e7;

 private:
  uint64_t bytesPerSecond_;
  uint32_t framesPerSecond_;
  uint64_t floor_;
  double lambda_;
  std::vector<uint64_t> recent_;     // the last framesPerSecond - 1 frames, oldest first
  uint64_t frames_ = 0, spent_ = 0;  // every frame recorded so far, and their bytes
};

}  // namespace zelk::enc
