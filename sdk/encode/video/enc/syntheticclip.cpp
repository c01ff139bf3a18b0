/*
 * Draws frames by arithmetic alone: the same size, index and scene length give the same bytes,
 * whatever was drawn before. Draw overwrites all four planes in place, and Picture only refers to
 * them, so draw first and use the picture before the next Draw.
 */
#include "sdk/encode/video/enc/syntheticclip.h"

#include <algorithm>

namespace zelk::enc {

SyntheticClip::SyntheticClip(uint32_t w, uint32_t h)
    : width(w),
      height(h),
      y(size_t{w} * h),
      u(size_t{(w + 1) / 2} * ((h + 1) / 2)),
      v(u.size()),
      a(y.size()) {}

void SyntheticClip::Draw(uint32_t index, uint32_t sceneLength) {
  const uint32_t scene = sceneLength ? index / sceneLength : 0;
  // The jump of 97 per scene moves gradient and square at a cut: with scenes of 10 frames, t goes
  // from 9 at frame 9 to 107 at frame 10.
  const uint32_t t = index + scene * 97;
  const uint32_t side = std::max(8u, std::min(width, height) / 3);
  // A picture no wider than the square gets modulus 1, which pins the square to 0 and avoids a
  // division by zero.
  const uint32_t boxX = (t * 3) % (width > side ? width - side : 1);
  const uint32_t boxY = (t * 2) % (height > side ? height - side : 1);
  uint32_t noise = 12345 + index * 7919;
  for (uint32_t py = 0; py < height; ++py)
    for (uint32_t px = 0; px < width; ++px) {
      noise = noise * 1103515245u + 12345u;
      uint32_t value = (px * 2 + py + t * 2) & 0xFF;
      if (scene & 1) value = 255 - value;  // each new scene turns the gradient round
      if (px >= boxX && px < boxX + side && py >= boxY && py < boxY + side)
        value = (((px - boxX) / 4 + (py - boxY) / 4) & 1) ? 220 : 40;
      if ((py / 16 + scene) % 5 == 0 && px % 64 < 8) value = 16;
      // Two bits of noise add 0 to 3, so the sum can reach 258 and is clamped below before it is
      // narrowed to a byte.
      value += (noise >> 29) & 3;
      y[size_t{py} * width + px] = uint8_t(std::min(value, 255u));
      a[size_t{py} * width + px] = uint8_t(px * 255 / std::max(1u, width - 1));
    }
  const uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  for (uint32_t py = 0; py < ch; ++py)
    for (uint32_t px = 0; px < cw; ++px) {
      u[size_t{py} * cw + px] = uint8_t(128 + ((px + t + scene * 40) % 64) - 32);
      v[size_t{py} * cw + px] = uint8_t(128 + ((py * 2 + t) % 80) - 40);
    }
}

SourcePicture SyntheticClip::Picture() const {
  const uint32_t cw = (width + 1) / 2;
  return SourcePicture{y.data(), u.data(), v.data(), a.data(), width, cw, width};
}

}  // namespace zelk::enc
