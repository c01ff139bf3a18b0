/*
 * Builds the video part by appending the planes to one growing buffer, so the order of the calls
 * is the byte order of the result.
 */
#include "sdk/encode/video/videopart.h"

namespace zelk::enc {

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// A null plane counts as empty: with a length word it still writes the value 4, without one it
// writes nothing. Eight plane bytes give 12.
void AppendPlane(std::vector<uint8_t>& out, const VideoBitWriter* plane, bool lengthWord) {
  const std::vector<uint8_t> bytes = plane ? plane->Bytes() : std::vector<uint8_t>{};
  // The length counts from the word itself to the start of what follows.
  if (lengthWord) PutWord(out, static_cast<uint32_t>(bytes.size() + 4));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> AssembleVideoPart(const VideoPlanes& planes, bool oldLayout) {
  std::vector<uint8_t> out;
  if (planes.alpha) AppendPlane(out, planes.alpha, true);
  AppendPlane(out, planes.luma, !oldLayout);
  AppendPlane(out, planes.chroma1, false);
  AppendPlane(out, planes.chroma2, false);
  return out;
}

}  // namespace zelk::enc
