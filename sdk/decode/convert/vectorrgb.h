// The vector variant's RGB and colour-cube pixels one by one: lone pixels and pairs, and whole
// blocks in the portable form.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/kernelgroups.h"
#include "sdk/decode/convert/vectorlanes.h"

namespace zelk {

// Pixel is uint32_t (24/32-bit formats, 24-bit through the temporary row), uint16_t (16-bit
// formats) or uint8_t (colour cube).
template <typename Pixel, bool kAlpha>
struct VectorRgbPixels {
  static void One(const RowPointers& p, const ConvertState& s, uint32_t x) {
    uint16_t bias[3];
    lanes::BiasFor(s.dither, x, bias);
    uint32_t v = lanes::Place(lanes::Pixel12(*p.luma, *p.chromaU, *p.chromaV, bias), s.layout);
    if constexpr (kAlpha) v |= lanes::PlaceAlpha(*p.alpha, s.layout);
    StorePixel(p.dest, Pixel(v));
  }
  static void Run(RowPointers& p, const ConvertState& s, uint32_t x, uint32_t n) {
    LoneThenPairs<Pixel>(p, x, n, [&](uint32_t col) { One(p, s, col); });
  }
};

}  // namespace zelk
