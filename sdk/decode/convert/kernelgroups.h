// How a row kernel call is cut into lone pixels, pairs and 8-pixel blocks, and the pointers it
// moves while converting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sdk/decode/convert/convertstate.h"

// A kernel entry with everything it calls inlined into it, so that the pointers and constants
// stay in registers from one run to the next.
#if defined(__GNUC__) || defined(__clang__)
#define ZELK_FLATTEN __attribute__((flatten))
#else
#define ZELK_FLATTEN
#endif

namespace zelk {

// Asks for the cache line `offset` bytes from p ahead of its use. A hint only: it never faults,
// so the address may lie past the end of a buffer (the rows below the last one).
inline void PrefetchLine(const void* p, ptrdiff_t offset) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + offset));
#endif
}

// The cursor's moving pointers, held in locals for the length of one kernel call.
struct RowPointers {
  uint8_t* dest;
  const uint8_t* luma;
  const uint8_t* chromaV;
  const uint8_t* chromaU;
  const uint8_t* alpha;

  explicit RowPointers(const ConvertCursor* c)
      : dest(c->dest), luma(c->luma), chromaV(c->chromaV), chromaU(c->chromaU), alpha(c->alpha) {}
  RowPointers(uint8_t* d, const uint8_t* y, const uint8_t* v, const uint8_t* u, const uint8_t* a)
      : dest(d), luma(y), chromaV(v), chromaU(u), alpha(a) {}
  // After `pixels` (even) pixels of pixelBytes each.
  void Advance(uint32_t pixels, uint32_t pixelBytes) {
    dest += size_t(pixels) * pixelBytes;
    luma += pixels;
    alpha += pixels;
    chromaV += pixels / 2;
    chromaU += pixels / 2;
  }
  void StoreTo(ConvertCursor* c) const {
    c->dest = dest;
    c->luma = luma;
    c->chromaV = chromaV;
    c->chromaU = chromaU;
    c->alpha = alpha;
  }
  void NextChroma() {
    ++chromaV;
    ++chromaU;
  }
};

template <typename T>
inline void StorePixel(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}

// A lone pixel first when n is odd (it completes its chroma pair, or is the row's last pixel),
// then pairs that share one chroma sample each. one(x) converts the pixel of column x at the
// pointers; the loop moves the pointers.
template <typename Pixel, class One>
inline void LoneThenPairs(RowPointers& p, uint32_t x, uint32_t n, One one) {
  const auto step = [&] {
    p.dest += sizeof(Pixel);
    ++p.luma;
    ++p.alpha;
  };
  if (n & 1) {
    one(x);
    step();
    p.NextChroma();
    ++x;
    --n;
  }
  for (; n; n -= 2, x += 2) {
    one(x);
    step();
    one(x + 1);
    step();
    p.NextChroma();
  }
}

// Grouping of the scalar kernels (and of short vector calls): leave the last pixel when more than
// one is asked for and the run would end in the middle of a chroma pair.
template <class Small>
inline uint32_t ScalarGroups(uint32_t count, uint32_t x, Small small) {
  uint32_t left = 0;
  if (count != 1 && ((x + count) & 1)) {
    left = 1;
    --count;
  }
  if (count) small(x, count);
  return left;
}

// Grouping of the vector kernels: reach a multiple of 8 columns, then whole blocks of 8; the
// remainder goes back to the caller. The block routines get the pointers as arguments so that
// they stay in registers, and the caller moves its own by the blocks' fixed amounts.
template <class Small, class Blocks>
inline uint32_t VectorGroups(uint32_t count, uint32_t x, Small small, Blocks blocks) {
  if (count < 8) return ScalarGroups(count, x, small);
  const uint32_t k = (8 - x) & 7;
  if (k) small(x, k);
  count -= k;
  if (count >= 8) blocks(x + k, count / 8);
  return count & 7;
}

}  // namespace zelk
