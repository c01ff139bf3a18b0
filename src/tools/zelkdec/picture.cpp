/*
 * Reads plane sizes and samples from the library and packs the samples into tightly spaced rows.
 */
#include "picture.h"

#include <cstring>

namespace zelkdec {

namespace {

// Indexed by the value of Plane, so the order must match that enum.
constexpr uint32_t kPlaneOf[] = {ZELK_PLANE_Y, ZELK_PLANE_U, ZELK_PLANE_V, ZELK_PLANE_ALPHA};

}  // namespace

PictureSize SizeOf(HZELK movie) {
  ZelkPlane y, u;
  ZelkGetPlane(movie, ZELK_PLANE_Y, &y);
  ZelkGetPlane(movie, ZELK_PLANE_U, &u);
  return {y.width, y.height, u.width, u.height};
}

void CopyPlane(HZELK movie, Plane plane, std::vector<uint8_t>* out) {
  ZelkPlane p;
  const bool decoded = ZelkGetPlane(movie, kPlaneOf[int(plane)], &p);
  out->resize(size_t(p.width) * p.height);
  if (out->empty()) return;
  // A plane the movie does not decode is grey chroma.
  if (!decoded) {
    std::memset(out->data(), 128, out->size());
    return;
  }
  // Rows lie pitch bytes apart in the source but width bytes apart in the copy, so padding is
  // dropped.
  for (uint32_t y = 0; y < p.height; ++y)
    std::memcpy(out->data() + size_t(y) * p.width, p.pixels + size_t(y) * p.pitch, p.width);
}

}  // namespace zelkdec
