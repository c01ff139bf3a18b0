/*
 * Draws into a single array of RGB bytes, three per pixel, row after row. The shapes work out a
 * rectangle in picture coordinates, cut it with Clip and then write pixels through Set or Blend.
 * At, Set and Blend check no bounds themselves, so a direct caller must stay inside the picture.
 * Text is made of FillRect squares and gets its clipping from there.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

#include "font.h"

namespace zelksynth {
namespace {

// Hash noise of a position: the same texture for the same seed and coordinates.
uint32_t Noise(uint32_t x, uint32_t y, uint32_t seed) {
  // The products wrap modulo 2^32. The shifts carry high bits down between them, which matters
  // because NoiseRect takes the lowest seven bits for the grey and the top two for the blue.
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  return h ^ (h >> 15);
}

}  // namespace

// Hue times 6 runs from 0 to 1530, so dividing by 256 picks the ramp and the remainder is the
// place on it. Hue 64 gives 384: ramp 1, up 128, down 127, so red 127 and green 255 at full
// brightness.
Rgb HueColour(uint32_t hue, uint32_t brightness) {
  // Six linear ramps between red, yellow, green, cyan, blue and magenta.
  const uint32_t h = hue % 256 * 6, part = h / 256, up = h % 256, down = 255 - up;
  uint32_t r = 0, g = 0, b = 0;
  switch (part) {
    case 0:
      r = 255, g = up;
      break;
    case 1:
      r = down, g = 255;
      break;
    case 2:
      g = 255, b = up;
      break;
    case 3:
      g = down, b = 255;
      break;
    case 4:
      r = up, b = 255;
      break;
    default:
      r = 255, b = down;
      break;
  }
  return {uint8_t(r * brightness / 255), uint8_t(g * brightness / 255),
          uint8_t(b * brightness / 255)};
}

Canvas::Canvas(uint32_t width, uint32_t height)
    : width_(int(width)), height_(int(height)), rgb_(size_t(width) * height * 3) {}

Rgb Canvas::At(int x, int y) const {
  const uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

void Canvas::Set(int x, int y, Rgb colour) {
  uint8_t* p = &rgb_[(size_t(y) * width_ + x) * 3];
  p[0] = colour.r, p[1] = colour.g, p[2] = colour.b;
}

void Canvas::Blend(int x, int y, Rgb colour, int coverage) {
  const Rgb was = At(x, y);
  const auto mix = [coverage](int from, int to) {
    // Coverage 256 reaches the new colour exactly, which 255 would not. From 100 to 200 at
    // coverage 128 the result is 100 + (12800 >> 8) = 150.
    return uint8_t(from + ((to - from) * coverage >> 8));
  };
  Set(x, y, {mix(was.r, colour.r), mix(was.g, colour.g), mix(was.b, colour.b)});
}

Rect Canvas::Clip(Rect rect) const {
  // Clamping both edges collapses a rectangle outside the picture to nothing: with a width of 100,
  // x from 120 to 130 becomes 100 to 100 and the callers' loops do not run.
  return {std::clamp(rect.x0, 0, width_), std::clamp(rect.y0, 0, height_),
          std::clamp(rect.x1, 0, width_), std::clamp(rect.y1, 0, height_)};
}

void Canvas::FillRect(Rect rect, Rgb colour) {
  const Rect c = Clip(rect);
  for (int y = c.y0; y < c.y1; ++y) {
    for (int x = c.x0; x < c.x1; ++x) Set(x, y, colour);
  }
}

void Canvas::ScaleRect(Rect rect, int factor) {
  const Rect c = Clip(rect);
  // 256 keeps a channel and 128 halves it. The cap stops a bright one from wrapping: 200 at factor
  // 384 would be 300.
  const auto scale = [factor](uint8_t v) { return uint8_t(std::min(255, v * factor >> 8)); };
  for (int y = c.y0; y < c.y1; ++y) {
    for (int x = c.x0; x < c.x1; ++x) {
      const Rgb was = At(x, y);
      Set(x, y, {scale(was.r), scale(was.g), scale(was.b)});
    }
  }
}

void Canvas::Disc(int cx, int cy, int inner, int outer, Rgb colour) {
  const Rect c = Clip({cx - outer, cy - outer, cx + outer + 1, cy + outer + 1});
  for (int y = c.y0; y < c.y1; ++y) {
    for (int x = c.x0; x < c.x1; ++x) {
      const int64_t dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
      // These two tests settle every pixel when inner equals outer, so the division by their
      // difference below is not reached with zero.
      if (d2 > int64_t(outer) * outer) continue;
      if (d2 <= int64_t(inner) * inner) {
        Set(x, y, colour);
        continue;
      }
      // Square roots are exactly rounded, so this stays deterministic.
      const double fade = (outer - std::sqrt(double(d2))) / (outer - inner);
      // With inner 4 and outer 8, a pixel at distance 5 has a fade of 0.75 and so a coverage of
      // 192.
      Blend(x, y, colour, int(fade * 256));
    }
  }
}

void Canvas::NoiseRect(Rect rect, uint32_t seed) {
  const Rect c = Clip(rect);
  for (int y = c.y0; y < c.y1; ++y) {
    for (int x = c.x0; x < c.x1; ++x) {
      // Counted from the unclipped corner, so a rectangle partly off the picture shows the
      // matching part of its texture instead of restarting at the picture's edge.
      const uint32_t n = Noise(uint32_t(x - rect.x0), uint32_t(y - rect.y0), seed);
      const uint8_t grey = uint8_t(64 + (n & 127));
      // Grey is at most 191, so blue can reach 191 + 48 + 24 = 263 and needs the cap; green ends
      // at 207.
      Set(x, y, {grey, uint8_t(grey + 16), uint8_t(std::min(255, grey + 48 + int(n >> 30) * 8))});
    }
  }
}

void Canvas::Text(int x, int y, int scale, std::string_view text, Rgb colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int left = x + int(i) * 6 * scale;
    // Skips letters wholly off the left or right side; those partly visible are cut by FillRect.
    if (left >= width_ || left + kGlyphWidth * scale <= 0) continue;
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        if (!GlyphPixel(text[i], gx, gy)) continue;
        FillRect({left + gx * scale, y + gy * scale, left + (gx + 1) * scale, y + (gy + 1) * scale},
                 colour);
      }
    }
  }
}

}  // namespace zelksynth
