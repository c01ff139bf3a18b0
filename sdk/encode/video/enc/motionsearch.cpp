/*
 * Finds the offset into the previous plane that predicts one 8x8 block at the lowest cost, where
 * cost is the sum of absolute differences plus a premium on vector length. FindMotion starts a
 * Searcher at the zero offset, then either sweeps the whole window or tries the predictors and
 * walks diamonds from the best of them. Each probe goes through Try, the one place that checks the
 * window and updates the best.
 */
#include "sdk/encode/video/enc/motionsearch.h"

#include <algorithm>
#include <cstdlib>

#include "sdk/encode/video/enc/blockmath.h"

namespace zelk::enc {

namespace {

class Searcher {
 public:
  // The window is clamped to the plane: at x = 8 in a plane 64 wide, dx runs from -8 to 15. The
  // limits read x_ and y_, which must therefore stay declared before them.
  Searcher(const PlaneView& source, const PlaneView& previous, uint32_t x, uint32_t y)
      : block_(source.pixels + size_t{y} * source.pitch + x),
        blockPitch_(source.pitch),
        previous_(previous),
        x_(int(x)),
        y_(int(y)),
        minDx_(std::max(-kMotionRange, -x_)),
        maxDx_(std::min(kMotionRange, int(previous.width) - 8 - x_)),
        minDy_(std::max(-kMotionRange, -y_)),
        maxDy_(std::min(kMotionRange, int(previous.height) - 8 - y_)) {}

  // Tries one offset; true when it became the best.
  bool Try(int dx, int dy) {
    if (dx < minDx_ || dx > maxDx_ || dy < minDy_ || dy > maxDy_) return false;
    const uint8_t* p = previous_.pixels + size_t(y_ + dy) * previous_.pitch + size_t(x_ + dx);
    // A small premium on long vectors keeps still areas on the zero offset.
    const uint32_t sad = BlockSad(block_, blockPitch_, p, previous_.pitch) +
                         2u * uint32_t(std::abs(dx) + std::abs(dy));
    // A tie keeps the earlier offset, so the order of the tries matters. The stored sad includes
    // the premium, for instance 10 for the offset (3, -2).
    if (sad >= best_.sad) return false;
    best_ = {dx, dy, sad};
    return true;
  }

  void Exhaustive() {
    for (int dy = minDy_; dy <= maxDy_; ++dy)
      for (int dx = minDx_; dx <= maxDx_; ++dx) Try(dx, dy);
  }

  // Large diamond until the centre holds, then one small diamond.
  void Pattern() {
    static constexpr int kLarge[8][2] = {{0, -2}, {1, -1}, {2, 0},  {1, 1},
                                         {0, 2},  {-1, 1}, {-2, 0}, {-1, -1}};
    static constexpr int kSmall[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (int step = 0; step < 16; ++step) {
      // A copy, because Try moves best_ during the round and the remaining points must still
      // surround the old centre.
      const MotionVector centre = best_;
      for (const auto& d : kLarge) Try(centre.dx + d[0], centre.dy + d[1]);
      if (best_.dx == centre.dx && best_.dy == centre.dy) break;
    }
    const MotionVector centre = best_;
    for (const auto& d : kSmall) Try(centre.dx + d[0], centre.dy + d[1]);
  }

  const MotionVector& best() const { return best_; }

 private:
  const uint8_t* block_;
  uint32_t blockPitch_;
  PlaneView previous_;
  int x_, y_;
  int minDx_, maxDx_, minDy_, maxDy_;
  MotionVector best_;
};

}  // namespace

MotionVector FindMotion(const PlaneView& source, const PlaneView& previous, uint32_t x, uint32_t y,
                        MotionSearch kind, const MotionVector* predictors,
                        uint32_t predictorCount) {
  Searcher s(source, previous, x, y);
  // Always inside the window for a block within the plane, so best() holds a real offset whatever
  // follows.
  s.Try(0, 0);
  if (kind == MotionSearch::kExhaustive) {
    s.Exhaustive();
  } else {
    for (uint32_t i = 0; i < predictorCount; ++i) s.Try(predictors[i].dx, predictors[i].dy);
    s.Pattern();
  }
  return s.best();
}

}  // namespace zelk::enc
