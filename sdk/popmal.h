// The combined allocation: many buffers in one block, each start staggered across cache offsets.
#pragma once
#include <cstdint>

inline constexpr uint32_t kPopAllocCapacity = 32;

struct PopAllocList {
  void** slots[kPopAllocCapacity];  // where each buffer's address is stored
  uint32_t sizes[kPopAllocCapacity];
  uint32_t total;
  uint32_t count;
  uint32_t capacity = kPopAllocCapacity;
};

// Queues `size` bytes whose address is written to *slot by the pop.
void PopAllocPush(PopAllocList* list, uint32_t size, void** slot);
// One block: firstSize bytes (rounded up to 32) for the caller, then the queued pieces.
// list may be null. On failure the slots are untouched; the list is emptied either way.
void* PopAllocPop(PopAllocList* list, uint32_t firstSize, const char* sourceFile, int line);
// Adds firstSize plus the list's total to *counter, then pops.
void* PopAllocAccount(uint32_t* counter, uint32_t firstSize, PopAllocList* list,
                      const char* sourceFile, int line);

template <typename T>
inline void PopAllocPush(PopAllocList* list, uint32_t size, T** slot) {
  PopAllocPush(list, size, reinterpret_cast<void**>(slot));
}
