// The vector block measures give the scalar ones' sums.
#include "sdk/encode/video/enc/blockmath.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/platform/cpu_mask.h"

namespace zelk::enc {
namespace {

TEST(BlockMath, EachLevelGivesTheScalarSums) {
  testing::ForEachCpuLevel([](uint32_t features) {
    std::mt19937 rng(7);
    constexpr uint32_t kPitch = 40;
    std::vector<uint8_t> a(kPitch * 16), b(kPitch * 16);
    for (int round = 0; round < 200; ++round) {
      // Extremes as well as ordinary values: the widest differences must not overflow.
      for (auto* p : {&a, &b})
        for (uint8_t& v : *p) v = round % 4 == 0 ? uint8_t(rng() & 1 ? 255 : 0) : uint8_t(rng());
      const uint32_t offset = rng() % 8;
      for (uint32_t n : {8u, 16u})
        ASSERT_EQ(BlockSse(a.data() + offset, kPitch, b.data(), kPitch, n),
                  blockmath_detail::SseScalar(a.data() + offset, kPitch, b.data(), kPitch, n))
            << features;
      ASSERT_EQ(BlockSad(a.data() + offset, kPitch, b.data(), kPitch),
                blockmath_detail::SadScalar(a.data() + offset, kPitch, b.data(), kPitch))
          << features;
    }
  });
}

}  // namespace
}  // namespace zelk::enc
