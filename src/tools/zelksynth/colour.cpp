/*
 * Fills the planes of a 4:2:0 picture from the canvas in integer arithmetic. ToYuv420 makes one
 * luma value per pixel and one chroma pair per block of pixels, while ToAlphaPicture copies a
 * single channel and flattens the chroma. Both index planes that already exist, so the picture
 * must have been made with the canvas's width and height.
 */
#include "colour.h"

#include <algorithm>

namespace zelksynth {
namespace {

uint8_t Luma(Rgb c) {
  // The weights add up to 220, so white gives 56228 >> 8 = 219 and luma 235, and black gives 16.
  return uint8_t(16 + ((66 * c.r + 129 * c.g + 25 * c.b + 128) >> 8));
}

// Blue or red difference from the channel sums of n pixels, rounded to nearest. With the bias of
// 128 added the sum is positive, so the division rounds down.
uint8_t Chroma(int r, int g, int b, int n, int kr, int kg, int kb) {
  // Works on the sums and divides once, so the mean is not rounded separately. Each weight set
  // adds up to zero, which puts greys at 128. Four pure blue pixels give 114240 + 131584 = 245824,
  // and divided by 1024 that is 240.
  const int biased = kr * r + kg * g + kb * b + (128 * 256 + 128) * n;
  return uint8_t(std::clamp(biased / (256 * n), 16, 240));
}

}  // namespace

void ToYuv420(const Canvas& canvas, zelk::enc::Picture420& picture) {
  const int w = canvas.width(), h = canvas.height();
  const int cw = int(zelk::enc::ChromaExtent(uint32_t(w)));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) picture.y[size_t(y) * w + x] = Luma(canvas.At(x, y));
  }
  for (int cy = 0; cy < int(zelk::enc::ChromaExtent(uint32_t(h))); ++cy) {
    for (int cx = 0; cx < cw; ++cx) {
      int r = 0, g = 0, b = 0, n = 0;
      // The limits cut the block at an odd edge, and n counts the pixels really summed, so Chroma
      // still divides by the right number.
      for (int y = 2 * cy; y < std::min(h, 2 * cy + 2); ++y) {
        for (int x = 2 * cx; x < std::min(w, 2 * cx + 2); ++x) {
          const Rgb c = canvas.At(x, y);
          r += c.r, g += c.g, b += c.b, ++n;
        }
      }
      picture.u[size_t(cy) * cw + cx] = Chroma(r, g, b, n, -38, -74, 112);
      picture.v[size_t(cy) * cw + cx] = Chroma(r, g, b, n, 112, -94, -18);
    }
  }
}

void ToAlphaPicture(const Canvas& canvas, zelk::enc::Picture420& picture) {
  const int w = canvas.width();
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < w; ++x) picture.y[size_t(y) * w + x] = canvas.At(x, y).r;
  }
  std::fill(picture.u.begin(), picture.u.end(), uint8_t(128));
  std::fill(picture.v.begin(), picture.v.end(), uint8_t(128));
}

}  // namespace zelksynth
