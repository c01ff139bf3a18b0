// The placement order from the system's logical-processor records.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/nuvtopologyorder.h"
#include "platform/win32/nuvwintopology.h"

namespace {

// On 64-bit Windows a record is 32 bytes with a 64-bit mask (the 24-byte record of 32-bit
// Windows holds a 32-bit mask).
static_assert(sizeof(void*) != 8 || sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) == 32);

SYSTEM_LOGICAL_PROCESSOR_INFORMATION Record(LOGICAL_PROCESSOR_RELATIONSHIP kind, uint64_t mask) {
  SYSTEM_LOGICAL_PROCESSOR_INFORMATION r{};
  r.Relationship = kind;
  // ULONG_PTR has the width of a pointer, so a 32-bit build keeps only the low 32 bits of the
  // mask.
  r.ProcessorMask = static_cast<ULONG_PTR>(mask);
  return r;
}

// An empty `order` means that the test checks only the first two entries rather than the full
// list.
struct RecordCase {
  const char* what;
  uint32_t processorCount;
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records;
  std::vector<uint8_t> order;
  uint32_t siblings;
};

TEST(NuvTopologyFromRecords, OrdersCoresFirstAndSiblingsLast) {
  // Cache and NUMA records add nothing to the order. The cores 0x03, 0x0C, 0x30 and 0xC0 give 0,
  // 2, 4, 6, then their siblings from the last core back: 7, 5, 3, 1. Cores 0x5 and 0xA
  // interleave, so they give 0, 1, then 3, 2. In the last case two cores share 64 processors,
  // which leaves 62 siblings.
  const RecordCase cases[] = {
      {"four hyper-threaded cores, caches and a NUMA node among the records",
       8,
       {Record(RelationCache, 0x03), Record(RelationProcessorCore, 0x03),
        Record(RelationProcessorCore, 0x0C), Record(RelationNumaNode, 0xFF),
        Record(RelationProcessorCore, 0x30), Record(RelationProcessorCore, 0xC0),
        Record(RelationProcessorPackage, 0xFF)},
       {0, 2, 4, 6, 7, 5, 3, 1},
       4},
      {"two packages of two cores: the last package first",
       4,
       {Record(RelationProcessorCore, 0x1), Record(RelationProcessorCore, 0x2),
        Record(RelationProcessorCore, 0x4), Record(RelationProcessorCore, 0x8),
        Record(RelationProcessorPackage, 0x3), Record(RelationProcessorPackage, 0xC)},
       {2, 3, 0, 1},
       0},
      {"cores without a package record form one package",
       4,
       {Record(RelationProcessorCore, 0x5), Record(RelationProcessorCore, 0xA)},
       {0, 1, 3, 2},
       2},
      {"processors 32 to 63 in the masks of a 64-processor machine",
       64,
       {Record(RelationProcessorCore, 0xFFFFFFFF00000000ull),
        Record(RelationProcessorCore, 0x00000000FFFFFFFFull),
        Record(RelationProcessorPackage, ~0ull)},
       {},
       62},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    NuvTopologyFacts facts{};
    // Has to be set before the records are read, since it limits how many masks are kept.
    facts.processorCount = c.processorCount;
    NuvTopologyFromRecords(c.records.data(), static_cast<uint32_t>(c.records.size()), &facts);
    NuvTopology topology{};
    NuvTopologyOrder(facts, &topology);
    EXPECT_EQ(topology.siblingCount, c.siblings);
    if (!c.order.empty()) {
      EXPECT_EQ(std::vector<uint8_t>(topology.order, topology.order + c.processorCount), c.order);
    } else {
      // Processor 0 leads although the record of the upper core comes first in the input.
      EXPECT_EQ(topology.order[0], 0);
      EXPECT_EQ(topology.order[1], 32);  // the second core's first processor
    }
  }
}

TEST(NuvTopologyFromRecords, KeepsAtMostOneMaskPerProcessor) {
  // Five single-processor cores meet a count of 3: 0x1, 0x2 and 0x4 are kept in record order, 0x8
  // and 0x10 are dropped. The package record after them is still taken, so the limit on cores does
  // not end the reading.
  std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records;
  for (int i = 0; i < 5; ++i) records.push_back(Record(RelationProcessorCore, 1ull << i));
  records.push_back(Record(RelationProcessorPackage, 0x1F));
  NuvTopologyFacts facts{};
  facts.processorCount = 3;
  NuvTopologyFromRecords(records.data(), static_cast<uint32_t>(records.size()), &facts);
  EXPECT_EQ(facts.coreCount, 3u);
  EXPECT_EQ(facts.packageCount, 1u);
  EXPECT_EQ(facts.cores[2], 0x4u);
}

}  // namespace
