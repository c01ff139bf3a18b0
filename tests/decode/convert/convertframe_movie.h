// Movies for the conversion through the movie and for zelkdec's pictures, made by our own writers.
#pragma once
#include <cstdint>
#include <vector>

#include "decode/frame/doframe_movies.h"

namespace zelk::test {

// A movie whose non-key frames leave a third of the 16x16 blocks alone (a skip block in every
// plane under them), so that the change map has whole blocks to leave out.
inline enc::VideoBitWriter ClusteredPlane(uint32_t plane, uint32_t k, uint32_t width,
                                          uint32_t height, uint32_t blockShift) {
  enc::PlaneWriter w(width);
  for (uint32_t by = 0; by < height / 8; ++by) {
    w.NextRow();
    for (uint32_t bx = 0; bx < width / 8; ++bx) {
      const uint32_t region = (bx >> blockShift) + (by >> blockShift);
      if (k % 3 != 0 && (region + k) % 3 == 0) {
        enc::WriteSkip(w);
      } else if ((bx + by) % 4 == 0) {
        uint8_t pixels[64];
        for (uint32_t i = 0; i < 64; ++i)
          pixels[i] = uint8_t(BlockColour(plane, k, bx, by) + 3 * i);
        enc::WriteRaw(w, pixels);
      } else {
        enc::WriteFill(w, BlockColour(plane, k, bx, by));
      }
    }
  }
  return w.Finish();
}

inline std::vector<uint8_t> MakeClusteredMovie(uint32_t width, uint32_t height, uint32_t frames) {
  enc::MovieSpec layout;
  layout.version = 'i';
  layout.width = width;
  layout.height = height;
  enc::ContainerWriter writer(layout);
  const uint32_t lumaW = (width + 7) & ~7u, lumaH = (height + 7) & ~7u;
  const uint32_t chromaW = (((width + 1) >> 1) + 7) & ~7u,
                 chromaH = (((height + 1) >> 1) + 7) & ~7u;
  for (uint32_t k = 0; k < frames; ++k) {
    const enc::VideoBitWriter luma = ClusteredPlane(0, k, lumaW, lumaH, 1);
    const enc::VideoBitWriter chroma1 = ClusteredPlane(1, k, chromaW, chromaH, 0);
    const enc::VideoBitWriter chroma2 = ClusteredPlane(2, k, chromaW, chromaH, 0);
    enc::VideoPlanes planes;
    planes.alpha = nullptr;
    planes.luma = &luma;
    planes.chroma1 = &chroma1;
    planes.chroma2 = &chroma2;
    enc::FrameSpec f;
    f.key = k % 3 == 0;
    f.video = enc::AssembleVideoPart(planes, false);
    writer.AddFrame(f);
  }
  return writer.Finish();
}

}  // namespace zelk::test
