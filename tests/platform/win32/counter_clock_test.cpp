// The Windows clock's arithmetic: performance-counter readings as milliseconds, and the drift
// rule against the tick count replayed with injected counter readings.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/nuvclockstep.h"
#include "platform/win32/nuvcounter.h"

namespace {

TEST(NuvCounterMilliseconds, TruncatesAndNeverOverflows) {
  struct Case {
    uint64_t ticks, frequency;
    uint32_t ms;
  };
  constexpr uint64_t kDay = 86400;
  const Case cases[] = {
      {0, 10000000, 0},
      {9999, 10000000, 0},  // 0.9999 ms is still 0
      {10000, 10000000, 1},
      {3579545 * 2 + 3579, 3579545, 2000},       // the old 3.58 MHz counter: 2000.9998 ms
      {2400000000ull * 3, 2400000000ull, 3000},  // a counter at the processor's rate
      // 100 years at 10 MHz: the product ticks * 1000 would pass 64 bits; the value wraps as
      // the 32-bit clock does.
      {10000000ull * kDay * 36500, 10000000, static_cast<uint32_t>(1000ull * kDay * 36500)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NuvCounterMilliseconds(c.ticks, c.frequency), c.ms)
        << c.ticks << " / " << c.frequency;
  }
}

// Counter readings at 10 MHz and tick counts, through the same step the clock takes.
TEST(NuvCounterMilliseconds, CounterJumpsAreCorrectedByTheTickCount) {
  constexpr uint64_t kFrequency = 10000000;
  constexpr uint64_t kStart = 123456789;
  struct Reading {
    uint64_t counter;
    uint32_t tick;
    uint32_t expected;
  };
  const std::vector<Reading> readings = {
      {kStart + 100000, 5010, 10},               // 10 ms on both clocks
      {kStart + 50000000 + 200000, 5020, 20},    // the counter leaps 5 s ahead: absorbed
      {kStart + 50000000 + 300000, 5030, 30},    // and stays corrected
      {kStart + 50000000 + 2300000, 5230, 230},  // 200 ms later on both
      {kStart + 50000000 + 2300000, 5230, 230},  // no time passed
  };
  NuvClockState state{};
  EXPECT_EQ(NuvClockStart(&state, false, 5000), 0u);
  for (const Reading& r : readings) {
    const uint32_t precise = NuvCounterMilliseconds(r.counter - kStart, kFrequency);
    EXPECT_EQ(NuvClockStep(&state, precise, r.tick), r.expected) << r.counter;
  }
}

}  // namespace
