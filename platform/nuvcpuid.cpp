/*
 * Gathers the raw cpuid registers that NuvCpuFeaturesFromCpuid decodes, each read gated by what
 * earlier ones reported; whatever is not reached stays zero, which the decoder takes as absent.
 */
#include "platform/nuvcpuid.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#define NUV_HAVE_CPUID 1
#endif

NuvCpuidRegisters NuvReadCpuid() {
  NuvCpuidRegisters r{};
#if defined(NUV_HAVE_CPUID)
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return r;
  r.maxLeaf = eax;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return r;
  r.leaf1Ecx = ecx;
  r.leaf1Edx = edx;
  if (r.maxLeaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    r.leaf7Ebx = ebx;
  }
  // xgetbv faults as an invalid instruction unless the system has enabled XSAVE, so OSXSAVE has to
  // be tested first.
  if (r.leaf1Ecx & kCpuidOsxsave) {
    // xgetbv by its encoding, so that no target attribute is needed.
    unsigned lo, hi;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    r.xcr0 = (uint64_t{hi} << 32) | lo;
  }
  r.maxExtended = __get_cpuid_max(kCpuidExtendedBase, nullptr);
  if (r.maxExtended > kCpuidExtendedBase &&
      __get_cpuid(kCpuidExtendedBase + 1, &eax, &ebx, &ecx, &edx)) {
    r.extendedEdx = edx;
  }
#endif
  return r;
}
