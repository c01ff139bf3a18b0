/*
 * Moves temporary-row pixels to the destination, trimming or repeating them on the way, and builds
 * doubled lines from single-line routines. Each emitter returns the address where its line
 * continues. The doubling wrappers read their inner routine from the cursor's state, so
 * savedEmitter and baseKernel must be set beforehand and must not name the wrapper itself.
 */
#include "sdk/decode/convert/emitters.h"

#include <cstring>

namespace zelk {
namespace {

// The source steps by kSize while each copy writes only keep bytes, so 4-byte pixels with keep 3
// lose their last byte and nothing is written beyond the result.
template <size_t kSize, int kTimes>
uint8_t* Repeat(uint8_t* out, const uint8_t* start, const uint8_t* end, size_t keep = kSize) {
  for (const uint8_t* p = start; p < end; p += kSize) {
    for (int t = 0; t < kTimes; ++t, out += keep) std::memcpy(out, p, keep);
  }
  return out;
}

// yIndex: where the luma byte sits in a 2-byte pixel (0 for YUY2, 1 for UYVY).
uint8_t* WidenPacked(uint8_t* out, const uint8_t* start, const uint8_t* end, int yIndex) {
  const int cIndex = 1 - yIndex;
  const uint8_t* p = start;
  for (; end - p >= 4; p += 4, out += 8) {
    // p holds Y0 with U, then Y1 with V.
    const uint8_t y0 = p[yIndex], u = p[cIndex], y1 = p[2 + yIndex], v = p[2 + cIndex];
    const uint8_t lumas[2] = {y0, y1};
    // For YUY2, the bytes A U B V become A U A V B U B V: each luma sample gets a full pair with
    // the same chroma.
    for (int k = 0; k < 2; ++k) {
      out[4 * k + yIndex] = lumas[k];
      out[4 * k + cIndex] = u;
      out[4 * k + 2 + yIndex] = lumas[k];
      out[4 * k + 2 + cIndex] = v;
    }
  }
  // An odd pixel count leaves 2 bytes with a single chroma sample, so that pixel is copied whole,
  // chroma byte included.
  return p < end ? Repeat<2, 2>(out, p, end) : out;
}

}  // namespace

uint8_t* EmitCopy(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  std::memcpy(out, start, size_t(end - start));
  return out + (end - start);
}
uint8_t* EmitPack24(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  return Repeat<4, 1>(out, start, end, 3);
}
uint8_t* EmitPack24Twice(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  return Repeat<4, 2>(out, start, end, 3);
}
uint8_t* Widen32(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  return Repeat<4, 2>(out, start, end);
}
uint8_t* Widen16(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  return Repeat<2, 2>(out, start, end);
}
uint8_t* Widen8(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  return Repeat<1, 2>(out, start, end);
}
uint8_t* WidenYuy2(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  return WidenPacked(out, start, end, 0);
}
uint8_t* WidenUyvy(ConvertCursor*, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  return WidenPacked(out, start, end, 1);
}

uint8_t* EmitTwice(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end) {
  const RowEmitter inner = c->state->kernel.savedEmitter;
  uint8_t* const after = inner(c, out, start, end);
  inner(c, out + c->pitch, start, end);
  return after;
}

uint32_t ConvertTwice(ConvertCursor* c, uint32_t count, uint32_t x) {
  const RowKernel base = c->state->kernel.baseKernel;
  const ConvertCursor saved = *c;
  const uint32_t left = base(c, count, x);
  uint8_t* const dest = c->dest;
  uint8_t* const planeV = c->planeV;
  uint8_t* const planeU = c->planeU;
  c->dest = saved.dest + c->pitch;
  if (saved.planeV) {
    c->planeV = saved.planeV + saved.planeAdvance[0] / 2;
    c->planeU = saved.planeU + saved.planeAdvance[0] / 2;
  }
  c->luma = saved.luma;
  c->alpha = saved.alpha;
  c->chromaV = saved.chromaV;
  c->chromaU = saved.chromaU;
  base(c, count, x);
  // The sample pointers stay where the second pass left them, but the output pointers return to
  // where the first pass ended, so a further call continues on the upper line.
  c->dest = dest;
  c->planeV = planeV;
  c->planeU = planeU;
  return left;
}

}  // namespace zelk
