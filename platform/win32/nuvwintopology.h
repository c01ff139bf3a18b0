// Reads the system's logical-processor records into the facts of the placement order.
#pragma once
#include <windows.h>

#include <cstdint>

#include "platform/nuvtopologyorder.h"

// Adds the mask of every processor-core record to facts->cores and of every package record to
// facts->packages, each list holding at most facts->processorCount masks; other records are
// skipped.
void NuvTopologyFromRecords(const SYSTEM_LOGICAL_PROCESSOR_INFORMATION* records, uint32_t count,
                            NuvTopologyFacts* facts);
