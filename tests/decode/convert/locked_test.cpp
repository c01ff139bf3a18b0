// Conversions from several threads through the blit lock share the process-wide kernel state
// and still give each caller its own result.
#include <gtest/gtest.h>

#include <thread>

#include "platform/nuvcpu.h"
#include "platform/nuvlock.h"
#include "tests/decode/convert/convert_fixture.h"
#include "tests/platform/cpu_mask.h"

namespace zelk::testing {
namespace {

class ConvertLocked : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(NuvLockCreate(&lock_, NUV_LOCK_TIMED), 1); }
  void TearDown() override { NuvLockDestroy(&lock_); }

  // The whole picture converted through the blit lock with the process-wide state.
  Target ConvertShared(const Picture& pic, const PlaneSet& planes, uint32_t flags,
                       uint32_t features) {
    Target t = MakeTarget(pic.width, pic.height, flags & ConvertFormatMask);
    const ConvertFrameInput in{
        &planes, true,    {pic.width, pic.height}, t.bytes.data(), t.pitch, t.lines, flags, nullptr,
        0,       features};
    ConvertPictureLocked(&lock_, in, nullptr);
    return t;
  }

  NuvLock lock_{};
};

TEST_F(ConvertLocked, ConcurrentConversionsOfDifferentFormatsStayApart) {
  Picture pic(61, 33, true);
  pic.Randomise(12);
  const PlaneSet planes = pic.Planes();
  // Formats whose vector set-ups store their dither words on every call, so that each conversion
  // is independent of the one before; the MMX bit keeps the vector variant under any mask.
  const uint32_t features = ConvertCpuFeatures() | NUV_CPU_MMX;
  const uint32_t formats[] = {Rgb565 | Mode(1), Argb32, Pal332 | Mode(3), YUY2 | Mode(4), YV12};
  std::vector<Target> expected;
  for (uint32_t flags : formats) {
    Target t = MakeTarget(61, 33, flags & ConvertFormatMask);
    ConvertState s = FreshState(BestVectorForm(NuvCpuFeatures()));
    Convert(s, pic, t, {.flags = flags, .features = features});
    expected.push_back(std::move(t));
  }
  std::vector<std::thread> threads;
  std::vector<bool> same(std::size(formats), true);
  for (size_t i = 0; i < std::size(formats); ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 40; ++n) {
        if (ConvertShared(pic, planes, formats[i], features).bytes != expected[i].bytes)
          same[i] = false;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < std::size(formats); ++i) EXPECT_TRUE(same[i]) << formats[i];
}

TEST(ConvertLockedFeatures, FeatureWordIsThePlatformsWithTheKnownBit) {
  EXPECT_EQ(ConvertCpuFeatures(), NuvCpuFeatures() | kFeaturesKnown);
  ScopedCpuMask scalar(0);
  EXPECT_EQ(ConvertCpuFeatures(), kFeaturesKnown);
}

// The process-wide conversion follows the mask: each level runs the widest form it allows, and
// every level with the vector variant gives the bytes of its portable form.
TEST_F(ConvertLocked, EachProcessorLevelGivesThePortableFormsBytes) {
  Picture pic(77, 9, true);
  pic.Randomise(5);
  const PlaneSet planes = pic.Planes();
  const uint32_t formats[] = {Xrgb32, Argb32 | ConvertShowAlpha, Rgb565 | Mode(2), UYVY, Pal332};
  for (uint32_t flags : formats) {
    Target want = MakeTarget(77, 9, flags & ConvertFormatMask);
    ConvertState portable = FreshState(VectorForm::kPortable);
    Convert(portable, pic, want, {.flags = flags});
    ForEachCpuLevel([&](uint32_t features) {
      if (!(features & NUV_CPU_MMX)) return;  // the scalar variant has bytes of its own
      const Target t = ConvertShared(pic, planes, flags, ConvertCpuFeatures());
      EXPECT_EQ(ProcessConvertState().vectorForm, BestVectorForm(features)) << features;
      EXPECT_EQ(t.bytes, want.bytes) << "flags " << flags << " features " << features;
    });
  }
}

TEST(ConvertLockedFeatures, WidestFormNeedsAllItsFeatures) {
  const uint32_t sse2 = NUV_CPU_MMX | NUV_CPU_SSE | NUV_CPU_SSE2;
  const uint32_t avx2 = sse2 | NUV_CPU_SSSE3 | NUV_CPU_AVX2;
  const struct {
    uint32_t features;
    VectorForm form;
  } cases[] = {
      {0, VectorForm::kPortable},
      {NUV_CPU_MMX, VectorForm::kPortable},
      {sse2, VectorForm::kSse2},
      {avx2, VectorForm::kAvx2},
      {avx2 | NUV_CPU_AVX512F, VectorForm::kAvx2},  // the AVX-512 blocks need BW as well
      {avx2 | NUV_CPU_AVX512F | NUV_CPU_AVX512BW, VectorForm::kAvx512},
  };
  for (const auto& c : cases) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    EXPECT_EQ(BestVectorForm(c.features), c.form) << c.features;
#else
    EXPECT_EQ(BestVectorForm(c.features), VectorForm::kPortable) << c.features;
#endif
  }
}

}  // namespace
}  // namespace zelk::testing
