// The process-wide feature word: the processor's features, asked once, under one mask that can
// force the portable or narrower kernel forms everywhere.
#include <cerrno>
#include <cstdlib>

#include "platform/nuvcpu.h"
#include "platform/nuvcpuid.h"

namespace nuv_detail {
std::atomic<uint32_t> gCpuWord{kCpuWordUnknown};
}

namespace {

// The identification instruction traps to a hypervisor: ask it once.
uint32_t Detected() {
  static const uint32_t features = NuvCpuFeaturesFromCpuid(NuvReadCpuid());
  return features;
}

std::atomic<uint32_t>& Mask() {
  static std::atomic<uint32_t> mask{NuvCpuMaskFromText(std::getenv("ZELK_CPU_MASK"))};
  return mask;
}

}  // namespace

uint32_t NuvCpuMaskFromText(const char* text) {
  if (!text || !*text || *text == '-') return ~0u;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno || *end != '\0' || value > 0xFFFFFFFFull) return ~0u;
  return static_cast<uint32_t>(value);
}

uint32_t nuv_detail::LearnCpuFeatures() {
  uint32_t word = NuvCpuMasked(Detected(), Mask().load(std::memory_order_relaxed));
  // A mask set meanwhile has stored its own word, which stays.
  uint32_t expected = kCpuWordUnknown;
  if (!gCpuWord.compare_exchange_strong(expected, word, std::memory_order_relaxed)) word = expected;
  return word;
}

uint32_t NuvSetCpuMask(uint32_t mask) {
  const uint32_t previous = Mask().exchange(mask, std::memory_order_relaxed);
  nuv_detail::gCpuWord.store(NuvCpuMasked(Detected(), mask), std::memory_order_relaxed);
  return previous;
}
