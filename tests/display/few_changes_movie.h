// A movie whose frames after the first repaint only one or two 16x16 areas, made by our own
// writers.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "sdk/encode/containerwriter.h"
#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/planewriter.h"
#include "sdk/encode/video/videopart.h"

namespace zelk::display::test {

using Painted = std::function<bool(uint32_t bx, uint32_t by)>;

// A plane of 8x8 blocks: those that `painted` names get a fill of frame k, the rest keep the last
// frame.
inline enc::VideoBitWriter Plane(uint32_t width, uint32_t height, uint32_t k,
                                 const Painted& painted) {
  enc::PlaneWriter w(width, false);
  for (uint32_t by = 0; by < height / 8; ++by) {
    w.NextRow();
    for (uint32_t bx = 0; bx < width / 8; ++bx) {
      if (painted(bx, by)) {
        enc::WriteFill(w, uint8_t(40 + bx * 7 + by * 3 + k * 29));
      } else {
        enc::WriteSkip(w);
      }
    }
  }
  return w.Finish();
}

// 96 x 64: a key frame, then frames that repaint one or two luma blocks each.
inline std::vector<uint8_t> FewChangesMovie() {
  enc::MovieSpec layout;
  layout.width = 96;
  layout.height = 64;
  enc::ContainerWriter writer(layout);
  for (uint32_t k = 0; k < 5; ++k) {
    const Painted luma = [k](uint32_t bx, uint32_t by) {
      return k == 0 || (bx == 2 * k && by == k) || (k == 3 && bx == 11 && by == 0);
    };
    const Painted chroma = [k](uint32_t, uint32_t) { return k == 0; };
    const enc::VideoBitWriter y = Plane(96, 64, k, luma);
    const enc::VideoBitWriter c1 = Plane(48, 32, k, chroma);
    const enc::VideoBitWriter c2 = Plane(48, 32, k, chroma);
    enc::VideoPlanes planes;
    planes.luma = &y;
    planes.chroma1 = &c1;
    planes.chroma2 = &c2;
    enc::FrameSpec f;
    f.key = k == 0;
    f.video = enc::AssembleVideoPart(planes, false);
    writer.AddFrame(f);
  }
  return writer.Finish();
}

}  // namespace zelk::display::test
