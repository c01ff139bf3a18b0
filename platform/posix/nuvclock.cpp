// The millisecond clock on Linux. The precise clock is CLOCK_MONOTONIC; the coarse tick clock,
// which checks it for jumps and serves alone when NUV_USE_TGT begins with '1', is
// CLOCK_MONOTONIC_COARSE: it is read from the vDSO like the precise one but only advances with the
// scheduler tick (1-10 ms). Both are plain vDSO reads, so a call never enters the kernel.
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

}  // namespace

uint32_t NuvMilliseconds() {
  std::lock_guard<std::mutex> hold(g_clock.guard);
  timespec precise{};
  const bool havePrecise =
      !g_clock.state.coarseOnly && clock_gettime(CLOCK_MONOTONIC, &precise) == 0;
  const uint32_t tick = TickMilliseconds();
  if (!g_clock.started) {
    g_clock.started = true;
    g_clock.preciseStart = Nanoseconds(precise);
    return NuvClockStart(&g_clock.state, !havePrecise || CoarseRequested(), tick);
  }
  const auto elapsed =
      static_cast<uint32_t>((Nanoseconds(precise) - g_clock.preciseStart) / 1000000u);
  return NuvClockStep(&g_clock.state, elapsed, tick);
}
