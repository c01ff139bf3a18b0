// The placement order from Linux's processor topology in sysfs (or, without sysfs, from the
// identification instruction's hyper-threading flag).
#include "platform/nuvcpu.h"

#include <sched.h>
#include <unistd.h>

#include "platform/nuvcpuid.h"
#include "platform/nuvtopologyorder.h"
#include "platform/posix/nuvlinuxtopology.h"
#include "platform/posix/nuvspin.h"

namespace {

// Without sysfs: whether the identification instruction reports hyper-threading.
bool HyperThreadingFlag() {
  return (NuvReadCpuid().leaf1Edx & kCpuidHyperThreading) != 0;
}

// The processors the calling thread may run on (a new thread inherits them), as the low 64 bits;
// 0 when the system does not say. Only processors at 64 and above turns placement off.
uint64_t AllowedProcessors(bool* placementOff) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  uint64_t allowed = 0;
  for (uint32_t cpu = 0; cpu < kNuvMaxProcessors; ++cpu) {
    if (CPU_ISSET(cpu, &set)) allowed |= uint64_t{1} << cpu;
  }
  if (allowed == 0 && CPU_COUNT(&set) > 0) *placementOff = true;
  return allowed;
}

}  // namespace

void NuvReadProcessorTopology(NuvTopology* out) {
  NuvTopologyFacts facts{};
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  facts.processorCount = online <= 0                  ? 1
                         : online > kNuvMaxProcessors ? kNuvMaxProcessors
                                                      : static_cast<uint32_t>(online);
  NuvReadLinuxTopology("/sys/devices/system/cpu", &facts);
  if (facts.coreCount == 0 && facts.packageCount == 0) facts.hyperThreading = HyperThreadingFlag();
  facts.placementOff = NuvThreadPlacementOff();
  facts.allowed = AllowedProcessors(&facts.placementOff);
  NuvTopologyOrder(facts, out);
}

const NuvTopology* NuvProcessorTopology() {
  static const NuvTopology topology = [] {
    NuvTopology read;
    NuvReadProcessorTopology(&read);
    return read;
  }();
  return &topology;
}

int32_t NuvSpinCount() {
  static const int32_t spins = NuvProcessorTopology()->processorCount == 1 ? 1 : 500;
  return spins;
}
