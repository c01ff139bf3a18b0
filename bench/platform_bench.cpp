#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/nuvclock.h"
#include "platform/nuvlock.h"

static void BM_NuvMilliseconds(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(NuvMilliseconds());
}
BENCHMARK(BM_NuvMilliseconds);
BENCHMARK(BM_NuvMilliseconds)->Threads(4);

// One read of the precise clock, for comparison with the two reads and the step above.
static void BM_SteadyClockNow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockNow);

// One lock of each kind, made before any benchmark thread starts using it.
static NuvLock* LockOfKind(int64_t kind) {
  static NuvLock locks[3];
  static const bool made = [] {
    for (uint32_t k = 0; k < 3; ++k) NuvLockCreate(&locks[k], k);
    return true;
  }();
  (void)made;
  return &locks[kind];
}

// Uncontended with one thread; with four, every take competes.
static void BM_NuvLockTakeRelease(benchmark::State& state) {
  NuvLock* lock = LockOfKind(state.range(0));
  for (auto _ : state) {
    NuvLockTake(lock);
    benchmark::ClobberMemory();
    NuvLockRelease(lock);
  }
}
BENCHMARK(BM_NuvLockTakeRelease)->ArgName("kind")->DenseRange(0, 2);
BENCHMARK(BM_NuvLockTakeRelease)->ArgName("kind")->DenseRange(0, 2)->Threads(4);

static void BM_NuvLockTryZeroRelease(benchmark::State& state) {
  NuvLock* lock = LockOfKind(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(NuvLockTry(lock, 0));
    NuvLockRelease(lock);
  }
}
BENCHMARK(BM_NuvLockTryZeroRelease)->ArgName("kind")->DenseRange(0, 2);
