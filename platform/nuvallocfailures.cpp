// Allocation failures on purpose, for the tests that show a failed allocation is an answer and
// never a crash. Built only with ZELK_ALLOC_FAILURES.
#include "platform/nuvmem.h"

#if ZELK_ALLOC_FAILURES
#include <atomic>

namespace {
std::atomic<uint64_t> g_calls{0};
std::atomic<uint64_t> g_first{0};
std::atomic<uint64_t> g_count{0};
}  // namespace

void NuvAllocFailures(uint64_t first, uint64_t count) {
  g_first.store(0);
  g_calls.store(0);
  g_count.store(count);
  g_first.store(first);
}

uint64_t NuvAllocCalls() {
  return g_calls.load();
}

bool NuvAllocFailsNow() {
  const uint64_t call = g_calls.fetch_add(1) + 1;
  const uint64_t first = g_first.load();
  return first != 0 && call >= first && call - first < g_count.load();
}
#endif
