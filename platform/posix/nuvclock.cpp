// The millisecond clock on Linux. The precise clock is CLOCK_MONOTONIC; the coarse tick clock,
// which checks it for jumps and serves alone when NUV_USE_TGT begins with '1', is
// CLOCK_MONOTONIC_COARSE: it is read from the vDSO like the precise one but only advances with the
// scheduler tick (1-10 ms). On the usual clock sources both are vDSO reads that stay out of the
// kernel.
#include "platform/nuvclock.h"

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/nuvclockstep.h"

namespace {

#ifdef CLOCK_MONOTONIC_COARSE
constexpr clockid_t kTickClock = CLOCK_MONOTONIC_COARSE;
#else
constexpr clockid_t kTickClock = CLOCK_MONOTONIC;
#endif

uint64_t Nanoseconds(const timespec& t) {
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

uint32_t TickMilliseconds() {
  timespec t{};
  clock_gettime(kTickClock, &t);
  return static_cast<uint32_t>(Nanoseconds(t) / 1000000u);
}

struct Clock {
  std::mutex guard;  // the step reads and writes three words that belong together
  bool started = false;
  uint64_t preciseStart = 0;  // nanoseconds
  NuvClockState state{};
};

Clock g_clock;

bool CoarseRequested() {
  const char* value = std::getenv("NUV_USE_TGT");
  return value && value[0] == '1';
}

uint32_t Start(uint32_t tick) {
  timespec precise{};
  const bool coarseOnly = CoarseRequested() || clock_gettime(CLOCK_MONOTONIC, &precise) != 0;
  g_clock.started = true;
  g_clock.preciseStart = Nanoseconds(precise);
  return NuvClockStart(&g_clock.state, coarseOnly, tick);
}

}  // namespace

uint32_t NuvMilliseconds() {
  std::lock_guard<std::mutex> hold(g_clock.guard);
  const uint32_t tick = TickMilliseconds();
  if (!g_clock.started) return Start(tick);
  if (g_clock.state.coarseOnly) return NuvClockStep(&g_clock.state, 0, tick);
  timespec precise{};
  clock_gettime(CLOCK_MONOTONIC, &precise);
  const auto elapsed =
      static_cast<uint32_t>((Nanoseconds(precise) - g_clock.preciseStart) / 1000000u);
  return NuvClockStep(&g_clock.state, elapsed, tick);
}
