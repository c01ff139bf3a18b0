// The feature word: decoding the identification registers, the mask and its chain, and the
// environment setting's text.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/nuvcpu.h"
#include "platform/nuvcpuid.h"
#include "tests/platform/cpu_mask.h"

namespace {

// The three features every x86-64 processor has, each building on the one before.
constexpr uint32_t kBase = NUV_CPU_MMX | NUV_CPU_SSE | NUV_CPU_SSE2;
constexpr uint32_t kAll =
    kBase | NUV_CPU_3DNOW | NUV_CPU_SSSE3 | NUV_CPU_AVX2 | NUV_CPU_AVX512F | NUV_CPU_AVX512BW;

TEST(NuvCpuFeatures, DecodesTheIdentificationRegisters) {
  constexpr uint32_t kEdx = kCpuidMmx | kCpuidSse | kCpuidSse2;
  constexpr uint32_t kEcx = kCpuidSsse3 | kCpuidOsxsave | kCpuidAvx;
  constexpr uint32_t kLeaf7 = kCpuidAvx2 | kCpuidAvx512f | kCpuidAvx512bw;
  // The registers are given in this order: highest leaf, leaf 1 ECX and EDX, leaf 7 EBX, XCR0,
  // highest extended leaf, and the extended leaf's EDX. A feature bit counts only if its leaf
  // exists and what it builds on is present. AVX2 needs leaf 7, AVX, OSXSAVE and the YMM state in
  // XCR0, and the AVX-512 bits also need the ZMM state.
  const struct {
    NuvCpuidRegisters r;
    uint32_t features;
  } cases[] = {
      {{}, 0},
      {{1, 0, kCpuidSse | kCpuidSse2, 0, 0, 0x80000001u, kCpuid3dNow}, 0},  // nothing without MMX
      {{1, 0, kCpuidMmx, 0, 0, 0, 0}, NUV_CPU_MMX},
      {{1, 0, kCpuidMmx | kCpuidSse2, 0, 0, 0, 0}, NUV_CPU_MMX},  // SSE2 counts only with SSE
      {{1, 0, kCpuidMmx | kCpuidSse, 0, 0, 0, 0}, NUV_CPU_MMX | NUV_CPU_SSE},
      {{1, 0, kEdx, 0, 0, 0, 0}, kBase},
      {{1, 0, kCpuidMmx, 0, 0, 0x80000000u, kCpuid3dNow}, NUV_CPU_MMX},  // no extended leaf 1
      {{1, 0, kCpuidMmx, 0, 0, 0x80000001u, kCpuid3dNow}, NUV_CPU_MMX | NUV_CPU_3DNOW},
      {{1, kCpuidSsse3, kCpuidMmx | kCpuidSse, 0, 0, 0, 0}, NUV_CPU_MMX | NUV_CPU_SSE},
      {{7, kEcx, kEdx, kLeaf7, kXcr0Zmm, 0, 0}, kAll & ~NUV_CPU_3DNOW},
      {{6, kEcx, kEdx, kLeaf7, kXcr0Zmm, 0, 0}, kBase | NUV_CPU_SSSE3},  // no leaf 7
      // The system saves no wide registers, or the processor has no XCR0 to tell.
      {{7, kEcx, kEdx, kLeaf7, 0x3, 0, 0}, kBase | NUV_CPU_SSSE3},
      {{7, kEcx & ~kCpuidOsxsave, kEdx, kLeaf7, kXcr0Zmm, 0, 0}, kBase | NUV_CPU_SSSE3},
      {{7, kEcx, kEdx, kLeaf7, kXcr0Ymm, 0, 0}, kBase | NUV_CPU_SSSE3 | NUV_CPU_AVX2},
      {{7, kEcx & ~kCpuidAvx, kEdx, kLeaf7, kXcr0Zmm, 0, 0}, kBase | NUV_CPU_SSSE3},
      {{7, kEcx, kEdx, kCpuidAvx2 | kCpuidAvx512bw, kXcr0Zmm, 0, 0},
       kBase | NUV_CPU_SSSE3 | NUV_CPU_AVX2},  // BW only with F
      {{7, kEcx, kEdx, kCpuidAvx2 | kCpuidAvx512f, kXcr0Zmm, 0, 0},
       kBase | NUV_CPU_SSSE3 | NUV_CPU_AVX2 | NUV_CPU_AVX512F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NuvCpuFeaturesFromCpuid(c.r), c.features)
        << std::hex << c.r.leaf1Ecx << " " << c.r.leaf1Edx << " " << c.r.leaf7Ebx;
  }
#if defined(__x86_64__)
  // Opens the mask first, since a narrower one already in force would hide bits from the word.
  zelk::testing::ScopedCpuMask open(~0u);
  EXPECT_EQ(NuvCpuFeatures() & kBase, kBase);  // every x86-64 processor
#endif
}

TEST(NuvCpuFeatures, MaskClearsABitAndEveryWiderOneBuiltOnIt) {
  // Clearing SSE2 also takes SSSE3, AVX2 and both AVX-512 bits, but leaves 3DNow, which rests on
  // MMX alone. Clearing MMX leaves nothing, while clearing AVX512BW costs just that bit because
  // nothing is built on it.
  const struct {
    uint32_t mask, features;
  } cases[] = {
      {~0u, kAll},
      {0, 0},
      {kBase, kBase},
      {kAll & ~NUV_CPU_SSE2, NUV_CPU_MMX | NUV_CPU_SSE | NUV_CPU_3DNOW},
      {kAll & ~NUV_CPU_MMX, 0},
      {kAll & ~NUV_CPU_AVX512F, kBase | NUV_CPU_3DNOW | NUV_CPU_SSSE3 | NUV_CPU_AVX2},
      {kAll & ~NUV_CPU_AVX512BW, kAll & ~NUV_CPU_AVX512BW},
      {NUV_CPU_MMX | NUV_CPU_3DNOW, NUV_CPU_MMX | NUV_CPU_3DNOW},
  };
  for (const auto& c : cases) EXPECT_EQ(NuvCpuMasked(kAll, c.mask), c.features) << c.mask;
  EXPECT_EQ(NuvCpuMasked(kBase, ~0u), kBase);  // a mask adds nothing

  // The lambda's scope closes the open mask again before the narrower masks below are set.
  const uint32_t detected = [] {
    zelk::testing::ScopedCpuMask open(~0u);
    return NuvCpuFeatures();
  }();
  {
    zelk::testing::ScopedCpuMask scalar(0);
    EXPECT_EQ(NuvCpuFeatures(), 0u);
    // Nested inside the scalar mask and destroyed before it, so each puts back the value it found:
    // kBase returns to 0, then 0 to the mask from before the block.
    zelk::testing::ScopedCpuMask sse2(kBase);
    // A plain AND is enough here because kBase leaves no gap in the chain.
    EXPECT_EQ(NuvCpuFeatures(), detected & kBase);
  }
  EXPECT_EQ(zelk::testing::CpuLevels().front(), 0u);
  // The list ends with the whole detected word. On a processor with none of the features it is the
  // single entry 0, and both checks still hold.
  EXPECT_EQ(zelk::testing::CpuLevels().back(), detected);
}

TEST(NuvCpuFeatures, MaskTextIsACNumberAndAnythingElseLimitsNothing) {
  // A result of ~0u means no limit. The text must be a number to its end, so "12abc" is not read
  // as 12, and it must fit 32 bits, so 0x100000000 is dropped instead of being cut to 0.
  // "4294967295" is a valid number that happens to equal ~0u.
  const struct {
    const char* text;
    uint32_t mask;
  } cases[] = {
      {nullptr, ~0u},      {"", ~0u},     {"0", 0},       {"15", 15},  {"0x3f", 0x3F},
      {"0XFF", 0xFF},      {"sse2", ~0u}, {"12abc", ~0u}, {"-1", ~0u}, {"0x100000000", ~0u},
      {"4294967295", ~0u},
  };
  for (const auto& c : cases) {
    // Streaming a null char pointer is undefined, so the null case prints a word in its place.
    EXPECT_EQ(NuvCpuMaskFromText(c.text), c.mask) << (c.text ? c.text : "(none)");
  }
}

}  // namespace
