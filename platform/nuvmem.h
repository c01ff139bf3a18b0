// The aligned allocator that all of the library's memory comes from.
#pragma once
#include <cstdint>

// A 32-byte-aligned block of `size` bytes, or null (also for size 0 and 0xFFFFFFFF).
// sourceFile and line label the block for diagnostics.
void* NuvAlloc(uint32_t size, const char* sourceFile, int line);
void NuvFree(void* block);

#define NUV_ALLOC(size) NuvAlloc((size), __FILE__, __LINE__)
