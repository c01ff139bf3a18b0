// Processor features and the order in which worker threads are placed on processors.
#pragma once
#include <cstdint>

enum : uint32_t {
  NUV_CPU_MMX = 1,
  NUV_CPU_3DNOW = 2,
  NUV_CPU_SSE = 4,
  NUV_CPU_SSE2 = 8,
};

// Feature bits of the processor (NUV_CPU_*); 0 where the identification instruction is missing.
uint32_t NuvCpuFeatures();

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
