#include "picture.h"

#include <cstring>

#include "sdk/decode/zelkmovie.h"

namespace zelkdec {

PictureSize SizeOf(HZELK movie) {
  const ZelkMovie* m = zelk::MovieOf(movie);
  return {m->fileWidth, m->fileHeight, (m->fileWidth + 1) / 2, (m->fileHeight + 1) / 2};
}

void CopyPlane(HZELK movie, Plane plane, std::vector<uint8_t>* out) {
  const ZelkMovie* m = zelk::MovieOf(movie);
  const PictureSize size = SizeOf(movie);
  const bool chroma = plane == Plane::kU || plane == Plane::kV;
  const uint32_t w = chroma ? size.chromaWidth : size.width;
  const uint32_t h = chroma ? size.chromaHeight : size.height;
  out->resize(size_t(w) * h);
  if (chroma && (m->openFlags & ZELK_OPEN_GREY)) {
    std::memset(out->data(), 128, out->size());
    return;
  }
  // Chroma 1 is V and chroma 2 is U, except in the versions that swapped them.
  const bool swapped = (m->openFlags & ZELK_OPEN_SWAPPED_CHROMA) != 0;
  uint32_t index = zelk::kPlaneLuma;
  if (plane == Plane::kU) index = swapped ? zelk::kPlaneChroma1 : zelk::kPlaneChroma2;
  if (plane == Plane::kV) index = swapped ? zelk::kPlaneChroma2 : zelk::kPlaneChroma1;
  if (plane == Plane::kAlpha) index = zelk::kPlaneAlpha;
  const zelk::FrameBuffers& fb = *m->frameBuffers;
  const zelk::PlaneBuffer& source = fb.sets[fb.current].planes[index];
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(out->data() + size_t(y) * w, source.pixels + size_t(y) * source.pitch, w);
}

}  // namespace zelkdec
