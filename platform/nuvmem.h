// The aligned allocator that all of the library's memory comes from.
#pragma once
#include <cstdint>

// A 32-byte-aligned block of `size` bytes, or null (also for size 0 and 0xFFFFFFFF).
// sourceFile and line label the block for diagnostics.
void* NuvAlloc(uint32_t size, const char* sourceFile, int line);
void NuvFree(void* block);

#define NUV_ALLOC(size) NuvAlloc((size), __FILE__, __LINE__)

#if ZELK_ALLOC_FAILURES
// Test builds only: allocations that fail on purpose. After NuvAllocFailures(first, count) the
// NuvAlloc calls numbered first to first + count - 1 (counted from 1, on every thread) fail;
// first 0 fails none. NuvAllocCalls gives the calls since then.
void NuvAllocFailures(uint64_t first, uint64_t count);
uint64_t NuvAllocCalls();
// Counts one call; true when it is to fail. NuvAlloc asks it first.
bool NuvAllocFailsNow();
#else
inline bool NuvAllocFailsNow() {
  return false;
}
#endif
