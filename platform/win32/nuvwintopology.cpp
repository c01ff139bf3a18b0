/*
 * Sorts processor records by relationship into two mask lists, appending after the counts already
 * in the facts, so processorCount and both counts must be set before the call.
 */
#include "platform/win32/nuvwintopology.h"

void NuvTopologyFromRecords(const SYSTEM_LOGICAL_PROCESSOR_INFORMATION* records, uint32_t count,
                            NuvTopologyFacts* facts) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t mask = records[i].ProcessorMask;
    if (records[i].Relationship == RelationProcessorCore) {
      if (facts->coreCount < facts->processorCount) facts->cores[facts->coreCount++] = mask;
    } else if (records[i].Relationship == RelationProcessorPackage) {
      if (facts->packageCount < facts->processorCount)
        facts->packages[facts->packageCount++] = mask;
    }
  }
}
