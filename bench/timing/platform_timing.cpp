// Costs of the platform layer's clock and locks, measured without Google Benchmark so that the
// Windows build (which has no benchmark library) reports the same figures as Linux. One line per
// operation: "name nanoseconds-per-call".
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/nuvclock.h"
#include "platform/nuvlock.h"

namespace {

volatile uint32_t g_sink;

template <typename Body>
double RoundNanoseconds(uint32_t calls, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < calls; ++i) body();
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// The best of five rounds of about 20 ms each, in nanoseconds per call: the least disturbed
// round. A first short round sizes the others, so slow calls (a kernel object under Wine) take
// no longer than fast ones.
template <typename Body>
double NanosecondsPerCall(Body body) {
  constexpr double kRoundNs = 20e6;
  constexpr uint32_t kProbeCalls = 100;
  const double probe = RoundNanoseconds(kProbeCalls, body) / kProbeCalls;
  const auto calls = static_cast<uint32_t>(kRoundNs / (probe > 1 ? probe : 1)) + 1;
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const double perCall = RoundNanoseconds(calls, body) / calls;
    if (perCall < best) best = perCall;
  }
  return best;
}

void Report(const char* name, double ns) {
  std::printf("%-32s %10.1f\n", name, ns);
}

}  // namespace

int main() {
  Report("NuvMilliseconds", NanosecondsPerCall([] { g_sink = NuvMilliseconds(); }));
  const char* names[3][2] = {{"NuvLockTakeRelease/fast", "NuvLockTry0Release/fast"},
                             {"NuvLockTakeRelease/timed", "NuvLockTry0Release/timed"},
                             {"NuvLockTakeRelease/kernel", "NuvLockTry0Release/kernel"}};
  for (uint32_t kind = 0; kind < 3; ++kind) {
    NuvLock lock{};
    if (!NuvLockCreate(&lock, kind)) return 1;
    Report(names[kind][0], NanosecondsPerCall([&] {
             NuvLockTake(&lock);
             NuvLockRelease(&lock);
           }));
    Report(names[kind][1], NanosecondsPerCall([&] {
             g_sink = static_cast<uint32_t>(NuvLockTry(&lock, 0));
             NuvLockRelease(&lock);
           }));
    NuvLockDestroy(&lock);
  }
  return 0;
}
