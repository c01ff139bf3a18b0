// Processor feature bits from the registers of the identification instruction. The decoding is
// the same on every operating system; only whether the system saves the wide registers (XCR0)
// differs, and the processor reports that itself.
#pragma once
#include <cstdint>

#include "platform/nuvcpu.h"

inline constexpr uint32_t kCpuidMmx = 1u << 23;             // leaf 1, EDX
inline constexpr uint32_t kCpuidSse = 1u << 25;             // leaf 1, EDX
inline constexpr uint32_t kCpuidSse2 = 1u << 26;            // leaf 1, EDX
inline constexpr uint32_t kCpuidHyperThreading = 1u << 28;  // leaf 1, EDX
inline constexpr uint32_t kCpuidSsse3 = 1u << 9;            // leaf 1, ECX
inline constexpr uint32_t kCpuidOsxsave = 1u << 27;         // leaf 1, ECX: XCR0 readable
inline constexpr uint32_t kCpuidAvx = 1u << 28;             // leaf 1, ECX
inline constexpr uint32_t kCpuidAvx2 = 1u << 5;             // leaf 7, EBX
inline constexpr uint32_t kCpuidAvx512f = 1u << 16;         // leaf 7, EBX
inline constexpr uint32_t kCpuidAvx512bw = 1u << 30;        // leaf 7, EBX
inline constexpr uint32_t kCpuid3dNow = 1u << 31;           // leaf 0x80000001, EDX
inline constexpr uint32_t kCpuidExtendedBase = 0x80000000u;
inline constexpr uint64_t kXcr0Ymm = 0x06;  // SSE and AVX state
inline constexpr uint64_t kXcr0Zmm = 0xE6;  // and the mask, upper-256 and high-16 registers

// What the features are decoded from; all zero where the instruction is missing.
struct NuvCpuidRegisters {
  uint32_t maxLeaf;      // EAX of leaf 0
  uint32_t leaf1Ecx;     // ECX of leaf 1
  uint32_t leaf1Edx;     // EDX of leaf 1
  uint32_t leaf7Ebx;     // EBX of leaf 7, sub-leaf 0 (0 when maxLeaf < 7)
  uint64_t xcr0;         // extended control register 0 (0 without OSXSAVE)
  uint32_t maxExtended;  // EAX of leaf 0x80000000
  uint32_t extendedEdx;  // EDX of leaf 0x80000001
};

constexpr uint32_t NuvCpuFeaturesFromCpuid(const NuvCpuidRegisters& r) {
  if (!(r.leaf1Edx & kCpuidMmx)) return 0;
  uint32_t features = NUV_CPU_MMX;
  if (r.leaf1Edx & kCpuidSse) {
    features |= NUV_CPU_SSE;
    if (r.leaf1Edx & kCpuidSse2) features |= NUV_CPU_SSE2;
  }
  if (r.maxExtended > kCpuidExtendedBase && (r.extendedEdx & kCpuid3dNow))
    features |= NUV_CPU_3DNOW;
  if (!(features & NUV_CPU_SSE2) || !(r.leaf1Ecx & kCpuidSsse3)) return features;
  features |= NUV_CPU_SSSE3;
  const uint32_t leaf7 = r.maxLeaf >= 7 ? r.leaf7Ebx : 0;
  const uint64_t xcr0 = (r.leaf1Ecx & kCpuidOsxsave) ? r.xcr0 : 0;
  if (!(r.leaf1Ecx & kCpuidAvx) || !(leaf7 & kCpuidAvx2) || (xcr0 & kXcr0Ymm) != kXcr0Ymm)
    return features;
  features |= NUV_CPU_AVX2;
  if (!(leaf7 & kCpuidAvx512f) || (xcr0 & kXcr0Zmm) != kXcr0Zmm) return features;
  features |= NUV_CPU_AVX512F;
  if (leaf7 & kCpuidAvx512bw) features |= NUV_CPU_AVX512BW;
  return features;
}

// Runs the identification instruction (and reads XCR0 where the system allows it).
NuvCpuidRegisters NuvReadCpuid();
