// What the Linux layer reads: sysfs processor masks and the process's processor set.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/nuvcpu.h"
#include "platform/nuvtopologyorder.h"
#include "platform/posix/nuvlinuxtopology.h"

namespace {

// Restricts the calling thread as taskset would and reads the topology afresh.
TEST(NuvReadProcessorTopology, FollowsTheProcessSetAndOurSetting) {
  // Affinity belongs to the thread (0 means the caller), so the original set is kept here and put
  // back below, or the tests that run later on this thread would stay confined to one processor.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int last = -1;
  // Keeps the highest permitted processor below 64, the range a 64-bit mask can name; with none
  // there the test stops.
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
  // Set while the thread is still confined, so this second reading differs from the first only by
  // the setting.
  setenv("NUV_NO_THREAD_PLACEMENT", "1", 1);
  NuvTopology off;
  NuvReadProcessorTopology(&off);
  unsetenv("NUV_NO_THREAD_PLACEMENT");
  // Undone before the checks, so that a failing one leaves neither the variable nor the narrow set
  // behind, and `whole` below reads the original set.
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);

  EXPECT_EQ(restricted.processorCount, 1u);
  EXPECT_EQ(restricted.order[0], last);
  EXPECT_EQ(restricted.siblingCount, 0u);
  EXPECT_TRUE(NuvMayPlaceOn(restricted, last));
  // Picks a number that is certainly not `last`: 1 when `last` is 0, otherwise 0.
  EXPECT_FALSE(NuvMayPlaceOn(restricted, last == 0 ? 1 : 0));
  EXPECT_FALSE(NuvMayPlaceOn(off, last));
  NuvTopology whole;
  NuvReadProcessorTopology(&whole);
  EXPECT_EQ(whole.processorCount,
            static_cast<uint32_t>(CPU_COUNT(&saved) < 64 ? CPU_COUNT(&saved) : 64));
}

TEST(NuvCpuMaskParser, KeepsTheLowSixtyFourBits) {
  // Commas separate groups of hex digits and add nothing. In "ff,00000000,80000001" the ff stands
  // above bit 63 and drops out; in the split case the digits join to 00FF0001 and the "dd" after
  // the line's end is ignored.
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
      // One parser takes all the chunks of a case, so a number may be cut anywhere, even inside a
      // group.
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
  // Equals cpu2's mask from the newer name, so the four processors give two distinct core masks,
  // 0x3 and 0xC, and one package mask.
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
  // The first processor of each core comes first, 0 and 2, then the siblings from the last core
  // back: 3, 1.
  EXPECT_EQ(std::vector<uint8_t>(topology.order, topology.order + 4),
            (std::vector<uint8_t>{0, 2, 3, 1}));
  EXPECT_EQ(topology.siblingCount, 2u);

  NuvTopologyFacts none{};
  none.processorCount = 4;
  NuvReadLinuxTopology("/nonexistent-cpu-root", &none);
  // Both counts are unsigned, so a sum of 0 means that neither kind was found.
  EXPECT_EQ(none.coreCount + none.packageCount, 0u);
}

}  // namespace
