// Picture and window arithmetic: requested sizes per axis, full screen with the movie's aspect,
// doubling by the converter, the picture's place after a resize, and a centred window.
#ifndef ZELKPLAY_CORE_GEOMETRY_H
#define ZELKPLAY_CORE_GEOMETRY_H

#include <cstdint>

namespace zelkplay {

// Display flag bases of the two axes; the size class is the base times 1, 2, 4 or 8.
constexpr uint32_t kWidthFlagBase = 0x10000000u, kHeightFlagBase = 0x1000000u;
// Every size-class flag of both axes.
constexpr uint32_t kScaleFlags = kWidthFlagBase * 15 | kHeightFlagBase * 15;

// Resolves one axis: n/d as requested (0 = the movie's, negative = a scale factor, -1/1 = the
// screen), m the movie's size, screen the screen's. Or-s the size class into *flags.
uint32_t ResolveAxis(int32_t n, int32_t d, uint32_t m, uint32_t screen, uint32_t base,
                     uint32_t* flags);

struct Size {
  uint32_t width = 0, height = 0;
};

// The largest size with the movie's aspect that fits the screen (full screen).
Size FullScreenSize(Size movie, Size screen);

// The scaling mode (1, 3 or 4) with which the converter itself doubles the movie to `wanted`,
// or 0 when the wanted size is no such doubling.
uint32_t ConverterDoubling(Size movie, Size wanted);

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// The picture's place in a client area of cw x ch with a statistics line of statusHeight at the
// top: the largest size with the movie's aspect, centred in the area below the line.
Rect FitPicture(Size movie, uint32_t cw, uint32_t ch, uint32_t statusHeight);

// The left edge of a centred window: a multiple of 4; -border when the screen is narrower.
int32_t CentredX(int32_t screen, int32_t window, int32_t border);
int32_t CentredY(int32_t screen, int32_t window, int32_t border);

}  // namespace zelkplay

#endif
