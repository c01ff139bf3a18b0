// Processor feature bits from the registers of the identification instruction.
#pragma once
#include <cstdint>

#include "platform/nuvcpu.h"

inline constexpr uint32_t kCpuidMmx = 1u << 23;             // leaf 1, EDX
inline constexpr uint32_t kCpuidSse = 1u << 25;             // leaf 1, EDX
inline constexpr uint32_t kCpuidSse2 = 1u << 26;            // leaf 1, EDX
inline constexpr uint32_t kCpuidHyperThreading = 1u << 28;  // leaf 1, EDX
inline constexpr uint32_t kCpuid3dNow = 1u << 31;           // leaf 0x80000001, EDX
inline constexpr uint32_t kCpuidExtendedBase = 0x80000000u;

// leaf1Edx: EDX of leaf 1; maxExtended: EAX of leaf 0x80000000; extendedEdx: EDX of 0x80000001.
constexpr uint32_t NuvCpuFeaturesFromCpuid(uint32_t leaf1Edx, uint32_t maxExtended,
                                           uint32_t extendedEdx) {
  if (!(leaf1Edx & kCpuidMmx)) return 0;
  uint32_t features = NUV_CPU_MMX;
  if (leaf1Edx & kCpuidSse) {
    features |= NUV_CPU_SSE;
    if (leaf1Edx & kCpuidSse2) features |= NUV_CPU_SSE2;
  }
  if (maxExtended > kCpuidExtendedBase && (extendedEdx & kCpuid3dNow)) features |= NUV_CPU_3DNOW;
  return features;
}
