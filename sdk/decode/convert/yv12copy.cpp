#include "sdk/decode/convert/yv12copy.h"

#include <cstring>

namespace zelk {
namespace {

template <int kTimes>
uint8_t* Put(uint8_t* out, const uint8_t* in, uint32_t n) {
  if constexpr (kTimes == 1) {
    std::memcpy(out, in, n);
  } else {
    for (uint32_t i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = in[i];
  }
  return out + size_t(n) * kTimes;
}

// Whether n bytes at planeV stay inside the V plane (the U plane lies as far behind it).
bool InsideChromaPlane(const ConvertCursor* c, size_t n) {
  const auto at = reinterpret_cast<uintptr_t>(c->planeV);
  return at >= reinterpret_cast<uintptr_t>(c->planeVFirst) &&
         at + n <= reinterpret_cast<uintptr_t>(c->planeVEnd);
}

template <int kTimes>
uint32_t Planar(ConvertCursor* c, uint32_t count, uint32_t) {
  c->dest = Put<kTimes>(c->dest, c->luma, count);
  c->luma += count;
  c->alpha += count;
  const uint32_t n = (count + 1) / 2;
  // Odd rows share the chroma row of the even row above; the pointers still move, and the
  // end-of-row advances put them back.
  if ((c->row & 1) == 0 && InsideChromaPlane(c, size_t(n) * kTimes)) {
    Put<kTimes>(c->planeV, c->chromaV, n);
    Put<kTimes>(c->planeU, c->chromaU, n);
  }
  c->chromaV += n;
  c->chromaU += n;
  c->planeV += size_t(n) * kTimes;
  c->planeU += size_t(n) * kTimes;
  return 0;
}

}  // namespace

uint32_t Yv12Copy(ConvertCursor* c, uint32_t count, uint32_t x) {
  return Planar<1>(c, count, x);
}
uint32_t Yv12CopyDoubled(ConvertCursor* c, uint32_t count, uint32_t x) {
  return Planar<2>(c, count, x);
}

}  // namespace zelk
