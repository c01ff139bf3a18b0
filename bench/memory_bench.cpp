/*
 * Times an allocate-and-free pair at 64, 4096 and 1048576 bytes, and ten 1000-byte pieces pushed
 * on a list and popped as one block, which a single NuvFree per round releases.
 */
#include <benchmark/benchmark.h>

#include "platform/nuvmem.h"
#include "sdk/popmal.h"

static void BM_NuvAllocFree(benchmark::State& state) {
  const auto size = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    void* p = NuvAlloc(size, __FILE__, __LINE__);
    benchmark::DoNotOptimize(p);
    NuvFree(p);
  }
}
BENCHMARK(BM_NuvAllocFree)->Arg(64)->Arg(4096)->Arg(1 << 20);

static void BM_PopAllocTenPieces(benchmark::State& state) {
  void* slots[10];
  for (auto _ : state) {
    PopAllocList list{};
    for (auto& s : slots) PopAllocPush(&list, 1000, &s);
    void* block = PopAllocPop(&list, 256, __FILE__, __LINE__);
    benchmark::DoNotOptimize(block);
    NuvFree(block);
  }
}
BENCHMARK(BM_PopAllocTenPieces);
