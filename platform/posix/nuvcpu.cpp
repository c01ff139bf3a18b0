// The placement order from Linux's processor topology in sysfs (or, without sysfs, from the
// identification instruction's hyper-threading flag).
#include "platform/nuvcpu.h"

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

NuvTopology ReadTopology() {
  NuvTopologyFacts facts{};
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  facts.processorCount = online <= 0                  ? 1
                         : online > kNuvMaxProcessors ? kNuvMaxProcessors
                                                      : static_cast<uint32_t>(online);
  NuvReadLinuxTopology("/sys/devices/system/cpu", &facts);
  if (facts.coreCount == 0 && facts.packageCount == 0) facts.hyperThreading = HyperThreadingFlag();
  NuvTopology topology;
  NuvTopologyOrder(facts, &topology);
  return topology;
}

}  // namespace

const NuvTopology* NuvProcessorTopology() {
  static const NuvTopology topology = ReadTopology();
  return &topology;
}

int32_t NuvSpinCount() {
  static const int32_t spins = NuvProcessorTopology()->processorCount == 1 ? 1 : 500;
  return spins;
}
