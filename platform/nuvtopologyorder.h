// The placement order of worker threads, from the processor masks of cores and packages.
#pragma once
#include <cstdint>

#include "platform/nuvcpu.h"

inline constexpr uint32_t kNuvMaxProcessors = 64;

// What the system told about its processors. Bit n of a mask is logical processor n.
struct NuvTopologyFacts {
  uint32_t processorCount;            // 1..64
  uint64_t cores[kNuvMaxProcessors];  // one mask per physical core
  uint32_t coreCount;
  uint64_t packages[kNuvMaxProcessors];  // one mask per processor package
  uint32_t packageCount;
  bool hyperThreading;  // used only when there are neither cores nor packages
};

// One processor per physical core first, from the last package to the first; the hyper-threaded
// siblings fill the list from the back. Without masks, the order is guessed from the count and the
// hyper-threading flag, keeping processor 0 (busy with the main thread) for last.
void NuvTopologyOrder(const NuvTopologyFacts& facts, NuvTopology* out);
