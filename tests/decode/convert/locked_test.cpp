// Conversions from several threads through the blit lock share the process-wide kernel state
// and still give each caller its own result.
#include <gtest/gtest.h>

#include <thread>

#include "platform/nuvcpu.h"
#include "platform/nuvlock.h"
#include "tests/decode/convert/convert_fixture.h"

namespace zelk::testing {
namespace {

TEST(ConvertLocked, ConcurrentConversionsOfDifferentFormatsStayApart) {
  NuvLock lock{};
  ASSERT_EQ(NuvLockCreate(&lock, NUV_LOCK_TIMED), 1);
  Picture pic(61, 33, true);
  pic.Randomise(12);
  const PlaneSet planes = pic.Planes();
  // Formats whose set-ups store their dither words on every call, so that each conversion is
  // independent of the one before.
  const uint32_t formats[] = {Rgb565 | Mode(1), Argb32, Pal332 | Mode(3), YUY2 | Mode(4), YV12};
  std::vector<Target> expected;
  for (uint32_t flags : formats) {
    Target t = MakeTarget(61, 33, flags & ConvertFormatMask);
    ConvertState s = FreshState(BestVectorForm());
    Convert(s, pic, t, {.flags = flags, .features = ConvertCpuFeatures()});
    expected.push_back(std::move(t));
  }
  std::vector<std::thread> threads;
  std::vector<bool> same(std::size(formats), true);
  for (size_t i = 0; i < std::size(formats); ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 40; ++n) {
        Target t = MakeTarget(61, 33, formats[i] & ConvertFormatMask);
        ConvertFrameInput in{&planes,    true,    {61, 33}, t.bytes.data(),      t.pitch, t.lines,
                             formats[i], nullptr, 0,        ConvertCpuFeatures()};
        ConvertPictureLocked(&lock, in, nullptr);
        if (t.bytes != expected[i].bytes) same[i] = false;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < std::size(formats); ++i) EXPECT_TRUE(same[i]) << formats[i];
  NuvLockDestroy(&lock);
}

TEST(ConvertLocked, FeatureWordIsThePlatformsWithTheKnownBit) {
  EXPECT_EQ(ConvertCpuFeatures(), NuvCpuFeatures() | kFeaturesKnown);
}

}  // namespace
}  // namespace zelk::testing
