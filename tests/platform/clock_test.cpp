/*
 * Feeds the clock's step function made-up readings, then reads the real clock from several
 * threads. NuvClockStart fills a state and gives 0, and each step updates that state, so readings
 * must be fed in order. The result follows the precise clock, less a correction, unless it strays
 * more than 200 ms from the elapsed ticks. It then takes the tick value and keeps the difference
 * for later steps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/nuvclock.h"
#include "platform/nuvclockstep.h"

namespace {

struct Reading {
  uint32_t precise;  // precise clock since the first call
  uint32_t tick;     // coarse clock
  // Milliseconds since the start that the step must return.
  uint32_t expected;
};

struct ClockCase {
  const char* what;
  bool coarseOnly;
  uint32_t startTick;
  std::vector<Reading> readings;
};

TEST(NuvClockStep, FollowsTheTickThroughJumpsAndNeverStepsBack) {
  // In the first case the reading 5020 comes when 1020 - 1000 = 20 ticks have passed. The 5000
  // between them goes into the base, so 5030 then gives 30. In the wrap case 0x10 - 0xFFFFFFF0 is
  // 0x20 in 32 bits, so the elapsed ticks stay right.
  const ClockCase cases[] = {
      {"precise clock jumps ahead by 5 s: absorbed into the base, which stays corrected",
       false,
       1000,
       {{10, 1010, 10}, {5020, 1020, 20}, {5030, 1030, 30}, {5100, 1100, 100}}},
      {"precise clock jumps back by 5 s: absorbed as well",
       false,
       1000,
       {{10, 1010, 10}, {10 - 5000u, 1020, 20}, {20 - 5000u, 1030, 30}}},
      {"a small step back returns the last value without storing the reading",
       false,
       0,
       {{100, 100, 100}, {50, 100, 100}, {99, 100, 100}, {120, 120, 120}}},
      {"drift of exactly 200 ms is trusted", false, 0, {{200, 0, 200}}},
      {"drift of 201 ms is corrected", false, 0, {{201, 0, 0}, {202, 1, 1}}},
      {"the tick clock wraps", false, 0xFFFFFFF0u, {{0x20, 0x10, 0x20}, {0x40, 0x30, 0x40}}},
      {"coarse mode counts from the first tick and ignores the precise clock",
       true,
       5000,
       {{777, 5016, 16}, {0, 5010, 16}, {1, 5031, 31}}},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.what);
    NuvClockState state{};
    EXPECT_EQ(NuvClockStart(&state, c.coarseOnly, c.startTick), 0u);
    for (const Reading& r : c.readings)
      EXPECT_EQ(NuvClockStep(&state, r.precise, r.tick), r.expected);
  }
}

TEST(NuvClockStep, WrapsAfterFortyNineDaysWithoutStalling) {
  NuvClockState state{};
  NuvClockStart(&state, false, 0);
  uint32_t precise = 0;
  for (int i = 0; i < 12; ++i) {
    // The sixth step goes from 0xF0000000 to 0x20000000. The smaller number must count as a move
    // forward, not as a step back that repeats the last value.
    precise += 0x30000000u;  // large steps forward, consistent with the tick clock
    EXPECT_EQ(NuvClockStep(&state, precise, precise), precise) << i;
  }
}

TEST(NuvMilliseconds, IsMonotonicAcrossThreadsAndCountsMilliseconds) {
  std::atomic<bool> backwards{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      uint32_t previous = NuvMilliseconds();
      for (int i = 0; i < 200000; ++i) {
        const uint32_t now = NuvMilliseconds();
        // Unsigned subtraction makes a step back huge (1 ms back is 0xFFFFFFFF) and keeps a
        // forward step over the wrap small. Each thread compares its own readings only.
        if (now - previous > kNuvClockBackwards) backwards = true;
        previous = now;
      }
    });
  }
  for (auto& r : readers) r.join();
  EXPECT_FALSE(backwards);

  const uint32_t before = NuvMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const uint32_t elapsed = NuvMilliseconds() - before;
  // The lower bound leaves 5 ms for a coarse clock, and the upper one leaves room for a busy
  // machine.
  EXPECT_GE(elapsed, 45u);
  EXPECT_LT(elapsed, 5000u);
}

}  // namespace
