// The millisecond clock on Windows: the performance counter, checked against the tick count for
// jumps; or the multimedia timer alone when NUV_USE_TGT begins with '1' or the counter is missing.
#include "platform/nuvclock.h"

#include <windows.h>

#include <cstdint>

#include "platform/nuvclockstep.h"
#include "platform/win32/nuvcounter.h"
#include "platform/win32/nuvenvironment.h"

namespace {

struct Clock {
  SRWLOCK guard = SRWLOCK_INIT;  // the step reads and writes three words that belong together
  bool started = false;
  uint64_t counterStart = 0;
  uint64_t frequency = 0;
  NuvClockState state{};
};

Clock g_clock;

uint64_t Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now.QuadPart);
}

uint32_t Start() {
  LARGE_INTEGER frequency{};
  const bool coarseOnly = NuvEnvironmentSwitch("NUV_USE_TGT") ||
                          !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0;
  g_clock.started = true;
  if (coarseOnly) return NuvClockStart(&g_clock.state, true, timeGetTime());
  g_clock.frequency = static_cast<uint64_t>(frequency.QuadPart);
  g_clock.counterStart = Counter();
  return NuvClockStart(&g_clock.state, false, GetTickCount());
}

uint32_t Step() {
  if (!g_clock.started) return Start();
  if (g_clock.state.coarseOnly) return NuvClockStep(&g_clock.state, 0, timeGetTime());
  const uint32_t elapsed =
      NuvCounterMilliseconds(Counter() - g_clock.counterStart, g_clock.frequency);
  return NuvClockStep(&g_clock.state, elapsed, GetTickCount());
}

}  // namespace

uint32_t NuvMilliseconds() {
  AcquireSRWLockExclusive(&g_clock.guard);
  const uint32_t now = Step();
  ReleaseSRWLockExclusive(&g_clock.guard);
  return now;
}
