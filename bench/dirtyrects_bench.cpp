// Cost of finding a frame's dirty rectangles on a 1920 x 1080 change map: a few scattered
// changes, a tenth of the blocks changed at random, and every block changed.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "sdk/decode/convert/dirtyrects.h"

namespace {

using namespace zelk;

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr uint32_t kCols = (kWidth + 15) / 16, kRows = (kHeight + 15) / 16;
constexpr uint32_t kStride = (kCols + 15) & ~15u;

std::vector<uint8_t> RandomMap(uint32_t percent) {
  std::vector<uint8_t> map(kStride * kRows + 16, 0);
  std::mt19937 rng(3);
  for (uint32_t r = 0; r < kRows; ++r) {
    for (uint32_t c = 0; c < kCols; ++c) map[r * kStride + c] = rng() % 100 < percent;
  }
  return map;
}

void BM_CoverChanges(benchmark::State& state) {
  const std::vector<uint8_t> map = RandomMap(uint32_t(state.range(0)));
  ZelkRect rects[kDirtyRectLimit];
  for (auto _ : state) {
    const int32_t count =
        CoverChanges(ChangeMapView{map.data(), kStride}, kWidth, kHeight, false, rects);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(rects);
  }
}
BENCHMARK(BM_CoverChanges)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
