// The vector variant's colour arithmetic on signed 16-bit lanes, one lane at a time. The SIMD
// block forms compute exactly these operations on many lanes at once.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"

namespace zelk::lanes {

inline constexpr int16_t kLumaFactor = 0x4A89;
inline constexpr int16_t kChromaFactor = 0x6810;
inline constexpr uint16_t kRangeOffset = 0x7000;
inline constexpr uint16_t kBias[3] = {0x61D0, 0x78A7, 0x5E8D};  // red, green, blue

inline int16_t MulHigh(int16_t a, int16_t b) {
  return int16_t((int32_t(a) * b) >> 16);
}
inline int16_t AddWrap(int16_t a, int16_t b) {
  return int16_t(uint16_t(uint16_t(a) + uint16_t(b)));
}
inline int16_t AddSaturate(int16_t a, int16_t b) {
  const int32_t s = int32_t(a) + b;
  return int16_t(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
}
inline uint16_t SubUnsignedSaturate(int16_t a, uint16_t b) {
  const int32_t d = int32_t(uint16_t(a)) - b;
  return uint16_t(d < 0 ? 0 : d);
}

struct Rgb12 {
  uint16_t r, g, b;  // 0..4095
};

// bias[c] is the channel's DitherBias lane for the pixel's column parity.
inline Rgb12 Pixel12(uint8_t y, uint8_t u, uint8_t v, const uint16_t bias[3]) {
  const int16_t y1 = MulHigh(int16_t(y * 64), kLumaFactor);
  const int16_t a = MulHigh(int16_t(v * 32), kChromaFactor);
  const int16_t b = MulHigh(int16_t(u * 16), kChromaFactor);
  const int16_t r = AddWrap(y1, AddWrap(a, a));
  const int16_t g = AddWrap(AddWrap(y1, int16_t(-a)), int16_t(-b));
  const int16_t bl = AddWrap(y1, AddWrap(int16_t(b * 4), b));
  auto finish = [&](int16_t sum, uint16_t bs) {
    return SubUnsignedSaturate(AddSaturate(sum, int16_t(bs)), kRangeOffset);
  };
  return {finish(r, bias[kRed]), finish(g, bias[kGreen]), finish(bl, bias[kBlue])};
}

// The channels reduced and placed by the layout; alpha ORed in when given.
inline uint32_t Place(const Rgb12& c, const ChannelLayout& l) {
  return uint32_t(c.r >> l.redShift) << l.redPos | uint32_t(c.g >> l.greenShift) << l.greenPos |
         uint32_t(c.b >> l.blueShift) << l.bluePos;
}
inline uint32_t PlaceAlpha(uint8_t alpha, const ChannelLayout& l) {
  return uint32_t(alpha >> l.alphaShift) << l.alphaPos;
}

// The lanes of the current row's words for a column of this parity.
inline void BiasFor(const DitherBias& d, uint32_t x, uint16_t out[3]) {
  for (int c = 0; c < 3; ++c) out[c] = d.words[c][0][x & 1];
}

}  // namespace zelk::lanes
