// The current picture's planes and change figure, as the library's users read them.
#include "sdk/decode/zelkmovie.h"

namespace {

// The stored plane behind a public plane number: chroma 1 holds V and chroma 2 holds U, except
// in the versions that stored them the other way round.
uint32_t StoredPlane(const ZelkMovie* m, uint32_t plane) {
  const bool swapped = (m->openFlags & ZELK_OPEN_SWAPPED_CHROMA) != 0;
  if (plane == ZELK_PLANE_U) return swapped ? zelk::kPlaneChroma1 : zelk::kPlaneChroma2;
  if (plane == ZELK_PLANE_V) return swapped ? zelk::kPlaneChroma2 : zelk::kPlaneChroma1;
  return plane;
}

}  // namespace

extern "C" int ZelkGetPlane(HZELK movie, uint32_t plane, ZelkPlane* out) {
  if (!out) return 0;
  *out = {};
  if (!movie || plane > ZELK_PLANE_ALPHA) return 0;
  const ZelkMovie* m = zelk::MovieOf(movie);
  const zelk::FrameBuffers* fb = m->frameBuffers;
  if (!fb) return 0;
  const bool chroma = plane == ZELK_PLANE_U || plane == ZELK_PLANE_V;
  out->width = chroma ? (m->fileWidth + 1) / 2 : m->fileWidth;
  out->height = chroma ? (m->fileHeight + 1) / 2 : m->fileHeight;
  if (chroma && (m->openFlags & ZELK_OPEN_GREY)) return 0;
  if (plane == ZELK_PLANE_ALPHA && !(m->openFlags & ZELK_OPEN_ALPHA)) return 0;
  const zelk::PlaneBuffer& source = fb->sets[fb->current].planes[StoredPlane(m, plane)];
  if (!source.pixels) return 0;
  out->pixels = source.pixels;
  out->pitch = source.pitch;
  return 1;
}

extern "C" uint32_t ZelkGetChangedPercent(HZELK movie) {
  return movie ? zelk::MovieOf(movie)->lastChangedPercent : 0;
}
