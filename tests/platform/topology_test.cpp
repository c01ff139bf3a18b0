/*
 * Feeds made-up core and package masks to NuvTopologyOrder and checks the processor list, the
 * sibling count and what NuvMayPlaceOn then permits. Facts turns the input half of a table row
 * into NuvTopologyFacts; the expected half is read by the test alone. The second table reuses
 * OrderCase for its inputs only and adds the set of processors the process may use. The last test
 * reads the real machine, where only general rules can be checked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/nuvcpu.h"
#include "platform/nuvtopologyorder.h"

namespace {

// Bit n of a mask stands for processor n. `siblings` counts the processors at the end of `order`
// that share a core with an earlier one.
struct OrderCase {
  const char* what;
  uint32_t processorCount;
  std::vector<uint64_t> cores;
  std::vector<uint64_t> packages;
  bool hyperThreading;
  std::vector<uint8_t> order;
  uint32_t siblings;
};

NuvTopologyFacts Facts(const OrderCase& c) {
  NuvTopologyFacts facts{};
  facts.processorCount = c.processorCount;
  // The counts serve as the next free index, so they must start at zero, as the braces above
  // ensure.
  for (uint64_t m : c.cores) facts.cores[facts.coreCount++] = m;
  for (uint64_t m : c.packages) facts.packages[facts.packageCount++] = m;
  facts.hyperThreading = c.hyperThreading;
  return facts;
}

TEST(NuvTopologyOrder, PlacesOneProcessorPerCoreFirst) {
  // With masks, each core gives its first processor, then the siblings follow from the last core
  // back: 0x11, 0x22, 0x44, 0x88 give 0, 1, 2, 3, then 7, 6, 5, 4. Without masks, hyper-threading
  // makes half the count siblings, rounded down: 2 of 5, 3 of 6, 0 of 1.
  const OrderCase cases[] = {
      {"one processor", 1, {}, {}, false, {0}, 0},
      {"four, no hyper-threading", 4, {}, {}, false, {1, 2, 3, 0}, 0},
      {"four with hyper-threading, no masks", 4, {}, {}, true, {1, 0, 2, 3}, 2},
      {"five with hyper-threading, no masks", 5, {}, {}, true, {4, 1, 0, 2, 3}, 2},
      {"six with hyper-threading, no masks", 6, {}, {}, true, {1, 2, 0, 3, 5, 4}, 3},
      {"eight with hyper-threading, no masks", 8, {}, {}, true, {1, 3, 0, 2, 6, 4, 7, 5}, 4},
      {"one with hyper-threading, no masks", 1, {}, {}, true, {0}, 0},
      {"two cores of adjacent siblings", 4, {0x3, 0xC}, {0xF}, false, {0, 2, 3, 1}, 2},
      {"Linux numbering: siblings half the count apart",
       8,
       {0x11, 0x22, 0x44, 0x88},
       {0xFF},
       false,
       {0, 1, 2, 3, 7, 6, 5, 4},
       4},
      {"packages are taken from the last", 4, {1, 2, 4, 8}, {0x3, 0xC}, false, {2, 3, 0, 1}, 0},
      {"cores without packages form one package", 4, {0x3, 0xC}, {}, false, {0, 2, 3, 1}, 2},
      {"packages without cores", 3, {}, {0x7}, false, {0, 1, 2}, 0},
      {"masks wider than the count stop at the list's end", 2, {}, {0xF}, false, {0, 1}, 0},
      {"processors above 31", 2, {uint64_t{3} << 40}, {uint64_t{3} << 40}, false, {40, 41}, 1},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    NuvTopology topology;
    NuvTopologyOrder(Facts(c), &topology);
    EXPECT_EQ(topology.processorCount, c.processorCount);
    EXPECT_EQ(std::vector<uint8_t>(topology.order, topology.order + c.processorCount), c.order);
    EXPECT_EQ(topology.siblingCount, c.siblings);
  }
}

// Siblings are judged after the set is applied. 0x4C allows 2, 3 and 6: 6 shares core 0x44 with 2,
// so it goes last and counts as one sibling. 0x30 allows 4 and 5, whose partners 0 and 1 are
// outside, so both count as cores. A guessed order is merely filtered: 1, 2, 3, 0 with 0x5 leaves
// 2, 0.
TEST(NuvTopologyOrder, ListsOnlyTheProcessorsOfTheProcessSet) {
  const struct {
    const char* what;
    OrderCase facts;
    uint64_t allowed;
    std::vector<uint8_t> order;
    uint32_t siblings;
  } cases[] = {
      {"Linux numbering, three of eight",
       {"", 8, {0x11, 0x22, 0x44, 0x88}, {0xFF}, false, {}, 0},
       0x4C,
       {2, 3, 6},
       1},
      {"siblings whose partners are outside count as cores",
       {"", 8, {0x11, 0x22, 0x44, 0x88}, {0xFF}, false, {}, 0},
       0x30,
       {4, 5},
       0},
      {"the last package's processors first",
       {"", 4, {1, 2, 4, 8}, {0x3, 0xC}, false, {}, 0},
       0x9,
       {3, 0},
       0},
      {"a guessed order keeps its sequence", {"", 4, {}, {}, false, {}, 0}, 0x5, {2, 0}, 0},
      {"a guessed order keeps the siblings it lists", {"", 4, {}, {}, true, {}, 0}, 0x9, {0, 3}, 1},
      {"processors that no mask names come after the cores",
       {"", 2, {}, {0x3}, false, {}, 0},
       0x5,
       {0, 2},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NuvTopologyFacts facts = Facts(c.facts);
    facts.allowed = c.allowed;
    NuvTopology topology;
    NuvTopologyOrder(facts, &topology);
    // The count is now that of the listed processors, not the one given in the facts; a mismatch
    // stops the test before the lists are compared.
    ASSERT_EQ(topology.processorCount, c.order.size());
    EXPECT_EQ(std::vector<uint8_t>(topology.order, topology.order + c.order.size()), c.order);
    EXPECT_EQ(topology.siblingCount, c.siblings);
    // -1 and 64 lie just outside the mask. The range is tested first because shifting by either
    // would be undefined.
    for (int32_t p = -1; p <= 64; ++p) {
      EXPECT_EQ(NuvMayPlaceOn(topology, p), p >= 0 && p < 64 && (c.allowed >> p & 1)) << p;
    }
    // With placement off, even a processor that is in the list is refused.
    facts.placementOff = true;
    NuvTopologyOrder(facts, &topology);
    EXPECT_FALSE(NuvMayPlaceOn(topology, topology.order[0]));
  }
}

TEST(NuvProcessorTopology, ListsEachProcessorOnceAndIsBuiltOnce) {
  const NuvTopology* topology = NuvProcessorTopology();
  EXPECT_EQ(NuvProcessorTopology(), topology);
  ASSERT_GE(topology->processorCount, 1u);
  ASSERT_LE(topology->processorCount, 64u);
  // A set drops duplicates, so equal sizes mean that no processor is listed twice.
  const std::set<uint8_t> distinct(topology->order, topology->order + topology->processorCount);
  EXPECT_EQ(distinct.size(), topology->processorCount);
  // Strictly fewer, because each core has a first processor that is not a sibling.
  EXPECT_LT(topology->siblingCount, topology->processorCount);
}

}  // namespace
