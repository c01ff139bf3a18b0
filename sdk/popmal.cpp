#include "sdk/popmal.h"

#include "platform/nuvmem.h"

namespace {
constexpr uint64_t kRound = 31;
// Largest block NuvAlloc can be asked for without its size wrapping.
constexpr uint64_t kLargestBlock = 0xFFFFFFFFull - 64;

uint64_t RoundUp32(uint64_t size) { return (size + kRound) & ~kRound; }
}  // namespace

void PopAllocPush(PopAllocList* list, uint32_t size, void** slot) {
  const uint64_t size32 = RoundUp32(size);
  // Stagger each piece's start: the pad depends on where the piece would begin and on its size.
  const uint32_t pad = ((list->total / 32 - static_cast<uint32_t>(size32 / 32) + 1) & 31) * 32;
  const uint64_t stored = size32 + pad;
  // A plan that no longer fits in 32 bits saturates, so that the pop fails instead of wrapping.
  const uint64_t total = list->total + stored;
  list->total = total > kLargestBlock ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
  list->slots[list->count] = slot;
  list->sizes[list->count] = stored > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(stored);
  ++list->count;
}

void* PopAllocPop(PopAllocList* list, uint32_t firstSize, const char* sourceFile, int line) {
  const uint64_t first32 = RoundUp32(firstSize);
  if (!list) {
    if (first32 > kLargestBlock) return nullptr;
    return NuvAlloc(static_cast<uint32_t>(first32), "sdk/popmal", line);
  }
  const uint64_t whole = first32 + list->total;
  unsigned char* block = nullptr;
  if (whole <= kLargestBlock) {
    block = static_cast<unsigned char*>(NuvAlloc(static_cast<uint32_t>(whole), sourceFile, line));
  }
  list->total = 0;
  if (block) {
    unsigned char* piece = block + first32;
    for (uint32_t i = 0; i < list->count; ++i) {
      *list->slots[i] = piece;
      piece += list->sizes[i];
    }
  }
  list->count = 0;
  return block;
}

void* PopAllocAccount(uint32_t* counter, uint32_t firstSize, PopAllocList* list,
                      const char* sourceFile, int line) {
  *counter += firstSize + (list ? list->total : 0);
  return PopAllocPop(list, firstSize, sourceFile, line);
}
