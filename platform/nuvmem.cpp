// NuvAlloc over the C heap. Each block is 32-byte aligned; the byte before it holds the distance
// back to the start of the underlying allocation (33..64), the byte before that the origin code.
#include "platform/nuvmem.h"

#include <cstdlib>

namespace {
constexpr uint32_t kExtra = 64;
constexpr unsigned char kOriginHeap = 0;
}  // namespace

void* NuvAlloc(uint32_t size, const char* /*sourceFile*/, int /*line*/) {
  if (size == 0 || size == 0xFFFFFFFFu || NuvAllocFailsNow()) return nullptr;
  auto* raw = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size) + kExtra));
  if (!raw) return nullptr;
  const uintptr_t distance = kExtra - (reinterpret_cast<uintptr_t>(raw) % 32);
  unsigned char* block = raw + distance;
  block[-1] = static_cast<unsigned char>(distance);
  block[-2] = kOriginHeap;
  return block;
}

void NuvFree(void* block) {
  if (!block) return;
  auto* p = static_cast<unsigned char*>(block);
  std::free(p - p[-1]);
}
