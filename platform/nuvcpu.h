// Processor features and the order in which worker threads are placed on processors.
#pragma once
#include <atomic>
#include <cstdint>

enum : uint32_t {
  NUV_CPU_MMX = 1,
  NUV_CPU_3DNOW = 2,
  NUV_CPU_SSE = 4,
  NUV_CPU_SSE2 = 8,
  NUV_CPU_SSSE3 = 0x10,
  NUV_CPU_AVX2 = 0x20,     // with the operating system saving the 256-bit registers
  NUV_CPU_AVX512F = 0x40,  // with the operating system saving the 512-bit and mask registers
  NUV_CPU_AVX512BW = 0x80,
};

// Each bit of the chain needs every bit before it; 3DNow! needs MMX.
inline constexpr uint32_t kNuvCpuChain[] = {NUV_CPU_MMX,     NUV_CPU_SSE,  NUV_CPU_SSE2,
                                            NUV_CPU_SSSE3,   NUV_CPU_AVX2, NUV_CPU_AVX512F,
                                            NUV_CPU_AVX512BW};

// The features a mask leaves: those in the mask whose whole chain below them is left too, so
// that clearing one bit also turns off every wider form built on it.
constexpr uint32_t NuvCpuMasked(uint32_t features, uint32_t mask) {
  const uint32_t kept = features & mask;
  uint32_t result = 0;
  for (uint32_t bit : kNuvCpuChain) {
    if (!(kept & bit)) break;
    result |= bit;
  }
  if (result & NUV_CPU_MMX) result |= kept & NUV_CPU_3DNOW;
  return result;
}

namespace nuv_detail {
inline constexpr uint32_t kCpuWordUnknown = 0xFFFFFFFFu;
// The processor's features under the mask; kCpuWordUnknown until the first query.
extern std::atomic<uint32_t> gCpuWord;
uint32_t LearnCpuFeatures();
}  // namespace nuv_detail

// Feature bits of the processor (NUV_CPU_*) under the process-wide mask; 0 where the
// identification instruction is missing. The processor is asked once per process; later calls
// cost one load, so kernels may ask per block. Any thread.
inline uint32_t NuvCpuFeatures() {
  const uint32_t word = nuv_detail::gCpuWord.load(std::memory_order_relaxed);
  return word != nuv_detail::kCpuWordUnknown ? word : nuv_detail::LearnCpuFeatures();
}

// Limits every later NuvCpuFeatures answer to the bits of mask (see NuvCpuMasked): 0 forces
// the portable forms everywhere, NUV_CPU_MMX | NUV_CPU_SSE | NUV_CPU_SSE2 the SSE2 ones. It
// replaces the mask the environment setting ZELK_CPU_MASK gave. Returns the mask it replaces.
// Any thread; kernels follow the new mask from their next call. For tests and benchmarks.
uint32_t NuvSetCpuMask(uint32_t mask);

// The mask a ZELK_CPU_MASK text gives: a number in C notation (decimal, or hex after 0x);
// ~0 (no limit) for a missing, empty, negative or malformed text.
uint32_t NuvCpuMaskFromText(const char* text);

struct NuvTopology {
  uint32_t processorCount;  // logical processors, 1..64
  uint8_t order[64];        // placement order: one processor per core first, siblings at the back;
                            // entries from processorCount on are 0xFF
  uint32_t siblingCount;    // processors that share a core with an earlier entry of order
  uint64_t allowed;         // processors the process may run on (bit n = processor n)
  bool placeThreads;        // false: threads are left where the scheduler puts them
};

// Fills the process-wide topology once; later calls return it at once. The order lists only the
// processors that the process was allowed to run on at that moment (taskset, a container's CPU
// set); "NUV_NO_THREAD_PLACEMENT" beginning with '1' turns placement off.
const NuvTopology* NuvProcessorTopology();
// The same facts read afresh, with the process's current processor set; not cached.
void NuvReadProcessorTopology(NuvTopology* out);
