#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/nuvcpu.h"
#include "platform/nuvtopologyorder.h"
#include "platform/posix/nuvlinuxtopology.h"

namespace {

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
  for (uint64_t m : c.cores) facts.cores[facts.coreCount++] = m;
  for (uint64_t m : c.packages) facts.packages[facts.packageCount++] = m;
  facts.hyperThreading = c.hyperThreading;
  return facts;
}

TEST(NuvTopologyOrder, PlacesOneProcessorPerCoreFirst) {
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
    ASSERT_EQ(topology.processorCount, c.order.size());
    EXPECT_EQ(std::vector<uint8_t>(topology.order, topology.order + c.order.size()), c.order);
    EXPECT_EQ(topology.siblingCount, c.siblings);
    for (int32_t p = -1; p <= 64; ++p) {
      EXPECT_EQ(NuvMayPlaceOn(topology, p), p >= 0 && p < 64 && (c.allowed >> p & 1)) << p;
    }
    facts.placementOff = true;
    NuvTopologyOrder(facts, &topology);
    EXPECT_FALSE(NuvMayPlaceOn(topology, topology.order[0]));
  }
}

// Restricts the calling thread as taskset would and reads the topology afresh.
TEST(NuvReadProcessorTopology, FollowsTheProcessSetAndOurSetting) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int last = -1;
  for (int cpu = 0; cpu < 64; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) last = cpu;
  }
  ASSERT_GE(last, 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(last, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  NuvTopology restricted;
  NuvReadProcessorTopology(&restricted);
  setenv("NUV_NO_THREAD_PLACEMENT", "1", 1);
  NuvTopology off;
  NuvReadProcessorTopology(&off);
  unsetenv("NUV_NO_THREAD_PLACEMENT");
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);

  EXPECT_EQ(restricted.processorCount, 1u);
  EXPECT_EQ(restricted.order[0], last);
  EXPECT_EQ(restricted.siblingCount, 0u);
  EXPECT_TRUE(NuvMayPlaceOn(restricted, last));
  EXPECT_FALSE(NuvMayPlaceOn(restricted, last == 0 ? 1 : 0));
  EXPECT_FALSE(NuvMayPlaceOn(off, last));
  NuvTopology whole;
  NuvReadProcessorTopology(&whole);
  EXPECT_EQ(whole.processorCount,
            static_cast<uint32_t>(CPU_COUNT(&saved) < 64 ? CPU_COUNT(&saved) : 64));
}

TEST(NuvCpuMaskParser, KeepsTheLowSixtyFourBits) {
  const struct {
    std::vector<std::string> chunks;
    uint64_t mask;
  } cases[] = {
      {{"ffff\n"}, 0xFFFF},
      {{"00000000,0000ffff\n"}, 0xFFFF},
      {{"1,00000001"}, 0x100000001},
      {{"ff,00000000,80000001\n"}, 0x80000001},
      {{"00F", "F,000", "1\n", "dd"}, 0xFF0001},
      {{"\n"}, 0},
  };
  for (const auto& c : cases) {
    NuvCpuMaskParser parser;
    for (const std::string& chunk : c.chunks) {
      parser.Feed(chunk.data(), static_cast<uint32_t>(chunk.size()));
    }
    EXPECT_EQ(parser.mask(), c.mask) << c.chunks[0];
  }
}

TEST(NuvReadLinuxTopology, ReadsDistinctMasksWithTheOlderNamesAsFallback) {
  const auto root =
      std::filesystem::temp_directory_path() /
      ("nuvtopology-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(root);
  const auto write = [&](int cpu, const char* name, const char* text) {
    const auto dir = root / ("cpu" + std::to_string(cpu)) / "topology";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name) << text;
  };
  // Two cores of two siblings; cpu3 only has the names of older kernels; cpu4 is offline.
  for (int cpu : {0, 1}) write(cpu, "core_cpus", "00000000,00000003\n");
  write(2, "core_cpus", "c\n");
  for (int cpu : {0, 1, 2}) write(cpu, "package_cpus", "0f\n");
  write(3, "thread_siblings", "c\n");
  write(3, "core_siblings", "f\n");
  std::filesystem::create_directories(root / "cpu4");

  NuvTopologyFacts facts{};
  facts.processorCount = 4;
  NuvReadLinuxTopology(root.c_str(), &facts);
  std::filesystem::remove_all(root);

  ASSERT_EQ(facts.coreCount, 2u);
  EXPECT_EQ(facts.cores[0], 0x3u);
  EXPECT_EQ(facts.cores[1], 0xCu);
  ASSERT_EQ(facts.packageCount, 1u);
  EXPECT_EQ(facts.packages[0], 0xFu);
  NuvTopology topology;
  NuvTopologyOrder(facts, &topology);
  EXPECT_EQ(std::vector<uint8_t>(topology.order, topology.order + 4),
            (std::vector<uint8_t>{0, 2, 3, 1}));
  EXPECT_EQ(topology.siblingCount, 2u);

  NuvTopologyFacts none{};
  none.processorCount = 4;
  NuvReadLinuxTopology("/nonexistent-cpu-root", &none);
  EXPECT_EQ(none.coreCount + none.packageCount, 0u);
}

TEST(NuvProcessorTopology, ListsEachProcessorOnceAndIsBuiltOnce) {
  const NuvTopology* topology = NuvProcessorTopology();
  EXPECT_EQ(NuvProcessorTopology(), topology);
  ASSERT_GE(topology->processorCount, 1u);
  ASSERT_LE(topology->processorCount, 64u);
  const std::set<uint8_t> distinct(topology->order, topology->order + topology->processorCount);
  EXPECT_EQ(distinct.size(), topology->processorCount);
  EXPECT_LT(topology->siblingCount, topology->processorCount);
}

}  // namespace
