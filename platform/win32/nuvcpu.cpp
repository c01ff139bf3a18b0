// The placement order from the system's logical-processor records (or, where the system cannot
// tell, from the identification instruction's hyper-threading flag).
#include "platform/nuvcpu.h"

#include <windows.h>

#include <vector>

#include "platform/nuvcpuid.h"
#include "platform/nuvtopologyorder.h"
#include "platform/win32/nuvoptional.h"
#include "platform/win32/nuvspin.h"
#include "platform/win32/nuvwintopology.h"

namespace {

// Without the processor records: whether the identification instruction reports hyper-threading.
bool HyperThreadingFlag() {
  return (NuvReadCpuid().leaf1Edx & kCpuidHyperThreading) != 0;
}

using LogicalProcessorInformation = BOOL(WINAPI*)(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION, PDWORD);
NuvOptionalCall<LogicalProcessorInformation> g_logicalProcessorInformation{
    "kernel32.dll", "GetLogicalProcessorInformation"};

// Every early return leaves the facts untouched, so both counts stay zero and the caller falls
// back to the hyper-threading flag.
void ReadRecords(NuvTopologyFacts* facts) {
  const LogicalProcessorInformation query = g_logicalProcessorInformation.Get();
  if (!query) return;
  DWORD bytes = 0;
  // With no buffer the call is expected to fail and report the size it needs; success or another
  // error means there is nothing to fetch.
  if (query(nullptr, &bytes) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
  // The extra record covers a size that is not a whole multiple and keeps the buffer from being
  // empty.
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records(
      bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
  // Passes in the full capacity; the second call replaces it with the bytes really written, from
  // which the record count is taken.
  bytes = static_cast<DWORD>(records.size() * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
  if (!query(records.data(), &bytes)) return;
  NuvTopologyFromRecords(records.data(), bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION),
                         facts);
}

// The processors the process may run on; 0 when the system does not say.
uint64_t AllowedProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  return process;
}

}  // namespace

void NuvReadProcessorTopology(NuvTopology* out) {
  NuvTopologyFacts facts{};
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const DWORD count = system.dwNumberOfProcessors;
  // Kept between 1 and kNuvMaxProcessors, so a reported 0 becomes 1.
  facts.processorCount = count == 0 ? 1 : count > kNuvMaxProcessors ? kNuvMaxProcessors : count;
  ReadRecords(&facts);
  // The flag is only a substitute: a single core or package mask from the records is enough to
  // skip it.
  if (facts.coreCount == 0 && facts.packageCount == 0) facts.hyperThreading = HyperThreadingFlag();
  facts.placementOff = NuvThreadPlacementOff();
  facts.allowed = AllowedProcessors();
  NuvTopologyOrder(facts, out);
}

// The topology is read once, on the first call, even when threads race for it. The pointer stays
// valid until the program exits, but later affinity changes do not show.
const NuvTopology* NuvProcessorTopology() {
  static const NuvTopology topology = [] {
    NuvTopology read;
    NuvReadProcessorTopology(&read);
    return read;
  }();
  return &topology;
}

// The first call may trigger the whole topology read; later ones return the stored number.
int32_t NuvSpinCount() {
  static const int32_t spins = NuvProcessorTopology()->processorCount == 1 ? 1 : 500;
  return spins;
}
