// Rate control over a model of the encoder (frame bytes falling with lambda, with a harder
// stretch in the middle and key frames dearer): ten seconds come to the rate asked for, and no
// second goes over it.
#include "sdk/encode/video/enc/ratecontrol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zelk::test {
namespace {

TEST(RateControl, TenSecondsMeetTheRateWithoutAPeakOverIt) {
  constexpr uint32_t kFps = 25, kFrames = 250;
  constexpr uint64_t kFloor = 400;
  for (const uint64_t rate : {200000ull, 1250000ull}) {
    enc::RateControl control(rate, kFps, kFloor);
    std::vector<uint64_t> sizes;
    for (uint32_t i = 0; i < kFrames; ++i) {
      const bool key = i % 100 == 0;
      const double hardness = (i >= 90 && i < 160 ? 3.0 : 1.0) * (key ? 6.0 : 1.0);
      uint64_t bytes = 0;
      for (int attempt = 0;; ++attempt) {
        bytes = kFloor + uint64_t(hardness * 4e5 / std::pow(control.lambda(), 0.7));
        if (bytes <= control.Allowance(key) || attempt >= 8) break;
        control.Tighten();
      }
      control.Record(bytes);
      sizes.push_back(bytes);
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < kFrames; ++i) {
      total += sizes[i];
      if (i + 1 < kFps) continue;
      uint64_t second = 0;
      for (uint32_t k = i + 1 - kFps; k <= i; ++k) second += sizes[k];
      EXPECT_LE(second, rate) << rate << ": the second ending at frame " << i;
    }
    const double average = double(total) * kFps / kFrames;
    EXPECT_NEAR(average / double(rate), 1.0, 0.025) << rate;
  }
}

}  // namespace
}  // namespace zelk::test
