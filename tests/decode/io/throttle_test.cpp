// The simulated reading speed: a debt of milliseconds carried from read to read, measured on an
// injected clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sdk/decode/io/zelkio.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

// Every look at the clock moves it on by kStep ms; the sleeps in between are real 1-ms sleeps.
constexpr uint32_t kStep = 5;
uint32_t g_now = 0;
int g_looks = 0;
uint32_t FakeClock() {
  ++g_looks;
  return g_now += kStep;
}

struct Read {
  uint32_t bytes;
  uint32_t tookMs;
};

struct ThrottleCase {
  const char* label;
  uint32_t rate;
  std::vector<Read> reads;
  uint32_t minElapsed, maxElapsed;  // from the first read's start to the end of the last throttle
};

void PrintTo(const ThrottleCase& c, std::ostream* os) {
  *os << c.label;
}

class Throttle : public testing::TestWithParam<ThrottleCase> {};

TEST_P(Throttle, AverageSpeedIsTheSimulatedOne) {
  const ThrottleCase& c = GetParam();
  auto m = std::make_unique<ZelkMovie>();
  m->simulateRate = c.rate;
  m->openFlags = ZELK_OPEN_NO_BACKGROUND_IO;
  InstallIoLocks(&m->io);
  m->io.Milliseconds = FakeClock;
  g_now = 1000;
  g_looks = 0;
  const uint32_t start = g_now;
  for (const Read& r : c.reads) {
    const uint32_t readStart = g_now;
    g_now += r.tookMs;
    m->io.Throttle(&m->io, r.bytes, readStart);
  }
  const uint32_t elapsed = g_now - start;
  EXPECT_GE(elapsed, c.minElapsed);
  EXPECT_LE(elapsed, c.maxElapsed);
  if (c.rate == 0) {
    EXPECT_EQ(g_looks, 0);
  }
}

// 100000 bytes per second: 50000 bytes are due after 500 ms however they come.
const ThrottleCase kCases[] = {
    {"one fast read waits out the whole time", 100000, {{50000, 0}}, 500, 500 + kStep},
    {"many small reads add up", 100000, std::vector<Read>(50, Read{1000, 0}), 500, 500 + kStep},
    {"a slow read lets the next one catch up",
     100000,
     {{50000, 800}, {50000, 0}},
     1000,
     1000 + kStep},
    {"reading slower than simulated never waits", 100000, {{50000, 800}}, 800 + kStep, 800 + kStep},
    {"no simulation", 0, {{50000, 3}}, 3, 3},
};

INSTANTIATE_TEST_SUITE_P(Handle, Throttle, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ThrottleCase>& info) {
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Without background IO the lock callbacks do nothing and never block.
TEST(IoCallbacks, LockCallbacksOnlyGuardMoviesWithBackgroundIo) {
  auto m = std::make_unique<ZelkMovie>();
  m->openFlags = ZELK_OPEN_NO_BACKGROUND_IO;
  InstallIoLocks(&m->io);
  InstallIoClock(&m->io);
  EXPECT_EQ(m->io.TryLockIo(&m->io), 1);
  m->io.LockIo(&m->io);
  m->io.YieldIo(&m->io);
  m->io.UnlockIo(&m->io);

  m->openFlags = 0;
  ASSERT_TRUE(NuvLockCreate(&m->ioLock, NUV_LOCK_KERNEL));
  m->io.LockIo(&m->io);
  EXPECT_EQ(m->io.TryLockIo(&m->io), 1);  // re-entrant for its owner
  m->io.UnlockIo(&m->io);
  m->io.UnlockIo(&m->io);
  NuvLockDestroy(&m->ioLock);

  uint32_t counter = 7;
  EXPECT_EQ(m->io.AtomicAdd(&counter, -3), 7u);
  EXPECT_EQ(counter, 4u);
}

}  // namespace
}  // namespace zelk::test
