// The visible planes of a movie's current picture, as standard files want them: Y, then U (Cb)
// and V (Cr) at half size rounded up, and alpha.
#pragma once
#include <cstdint>
#include <vector>

#include "zelk/zelk.h"

namespace zelkdec {

enum class Plane { kY, kU, kV, kAlpha };

struct PictureSize {
  uint32_t width, height;  // as stored in the file
  uint32_t chromaWidth, chromaHeight;
};
PictureSize SizeOf(HZELK movie);

// The plane's visible samples, row after row, into *out (resized as needed). Old versions store
// U and V the other way round (the library hides that); a grey movie's chroma is 128.
void CopyPlane(HZELK movie, Plane plane, std::vector<uint8_t>* out);

}  // namespace zelkdec
