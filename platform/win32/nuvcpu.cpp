// Processor features from the identification instruction, and the placement order from the
// system's logical-processor records (or, where the system cannot tell, from the instruction's
// hyper-threading flag).
#include <windows.h>

#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif

#include <vector>

#include "platform/nuvcpu.h"
#include "platform/nuvcpuid.h"
#include "platform/nuvtopologyorder.h"
#include "platform/win32/nuvoptional.h"
#include "platform/win32/nuvspin.h"
#include "platform/win32/nuvwintopology.h"

namespace {

struct Registers {
  uint32_t eax, ebx, ecx, edx;
};

// False where the processor has no such leaf.
bool Cpuid(uint32_t leaf, Registers* out) {
#if defined(_MSC_VER)
  int r[4];
  __cpuid(r, static_cast<int>(leaf & 0x80000000u));
  if (static_cast<uint32_t>(r[0]) < leaf) return false;
  __cpuid(r, static_cast<int>(leaf));
  *out = {uint32_t(r[0]), uint32_t(r[1]), uint32_t(r[2]), uint32_t(r[3])};
  return true;
#else
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(leaf, &eax, &ebx, &ecx, &edx)) return false;
  *out = {eax, ebx, ecx, edx};
  return true;
#endif
}

uint32_t ReadFeatures() {
  Registers leaf1{}, top{}, extended{};
  if (!Cpuid(1, &leaf1)) return 0;
  const uint32_t maxExtended = Cpuid(kCpuidExtendedBase, &top) ? top.eax : 0;
  if (maxExtended > kCpuidExtendedBase) Cpuid(kCpuidExtendedBase + 1, &extended);
  return NuvCpuFeaturesFromCpuid(leaf1.edx, maxExtended, extended.edx);
}

bool HyperThreadingFlag() {
  Registers leaf1{};
  return Cpuid(1, &leaf1) && (leaf1.edx & kCpuidHyperThreading);
}

using LogicalProcessorInformation = BOOL(WINAPI*)(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION, PDWORD);
NuvOptionalCall<LogicalProcessorInformation> g_logicalProcessorInformation{
    "kernel32.dll", "GetLogicalProcessorInformation"};

void ReadRecords(NuvTopologyFacts* facts) {
  const LogicalProcessorInformation query = g_logicalProcessorInformation.Get();
  if (!query) return;
  DWORD bytes = 0;
  if (query(nullptr, &bytes) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records(
      bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) + 1);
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

uint32_t NuvCpuFeatures() {
  static const uint32_t features = ReadFeatures();  // the instruction traps to a hypervisor
  return features;
}

void NuvReadProcessorTopology(NuvTopology* out) {
  NuvTopologyFacts facts{};
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const DWORD count = system.dwNumberOfProcessors;
  facts.processorCount = count == 0 ? 1 : count > kNuvMaxProcessors ? kNuvMaxProcessors : count;
  ReadRecords(&facts);
  if (facts.coreCount == 0 && facts.packageCount == 0) facts.hyperThreading = HyperThreadingFlag();
  facts.placementOff = NuvThreadPlacementOff();
  facts.allowed = AllowedProcessors();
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
