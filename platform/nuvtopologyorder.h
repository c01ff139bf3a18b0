// The placement order of worker threads, from the processor masks of cores and packages and the
// set of processors the process may run on.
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
  uint64_t allowed;     // the process's processor set; 0 = not known, every processor
  bool placementOff;    // our own setting: never move a thread
};

// One processor per physical core first, from the last package to the first; the hyper-threaded
// siblings fill the list from the back. Without masks, the order is guessed from the count and the
// hyper-threading flag, keeping processor 0 (busy with the main thread) for last. With a processor
// set, the order holds only its processors and the count is theirs; a set with no processor below
// 64 turns placement off.
void NuvTopologyOrder(const NuvTopologyFacts& facts, NuvTopology* out);

// True when "NUV_NO_THREAD_PLACEMENT" begins with '1'.
bool NuvThreadPlacementOff();

// Whether a thread may be placed on the processor: placement is on and the processor is in the
// process's set.
bool NuvMayPlaceOn(const NuvTopology& topology, int32_t processor);
