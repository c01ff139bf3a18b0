// Reads Linux's per-processor core and package masks into the facts of the placement order.
#pragma once
#include <cstdint>

#include "platform/nuvtopologyorder.h"

// Low 64 bits of a sysfs processor mask ("00000000,0000ffff"); digits past the end are ignored.
class NuvCpuMaskParser {
 public:
  void Feed(const char* text, uint32_t length);
  uint64_t mask() const { return mask_; }

 private:
  uint64_t mask_ = 0;
  bool ended_ = false;
};

// Scans `cpuRoot`/cpuN/topology/ for N below 64 and adds each distinct core mask (core_cpus, or
// thread_siblings on older kernels) and package mask (package_cpus, or core_siblings) to `facts`,
// each list holding at most facts->processorCount masks.
void NuvReadLinuxTopology(const char* cpuRoot, NuvTopologyFacts* facts);
