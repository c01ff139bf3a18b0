// An RGB picture and the drawing operations the scene is made of. Every shape is clipped to the
// picture, so any size (1 x 1 included) and any position are safe.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelksynth {

struct Rgb {
  uint8_t r, g, b;
};

// Hue 0..255 around the colour wheel at full saturation, brightness 0..255.
Rgb HueColour(uint32_t hue, uint32_t brightness);

struct Rect {
  int x0, y0, x1, y1;  // x1 and y1 exclusive
};

class Canvas {
 public:
  Canvas(uint32_t width, uint32_t height);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb At(int x, int y) const;
  void Set(int x, int y, Rgb colour);
  // Mixes colour into the pixel by coverage 0 (nothing) to 256 (all).
  void Blend(int x, int y, Rgb colour, int coverage);

  void FillRect(Rect rect, Rgb colour);
  // Darkens or brightens a rectangle by a factor in 256ths, for translucent bands.
  void ScaleRect(Rect rect, int factor);
  // A disc with full cover up to radius inner and a linear fade out to radius outer (a hard
  // edge when they are equal).
  void Disc(int cx, int cy, int inner, int outer, Rgb colour);
  // Grey-blue noise that moves with the rectangle, from a seed: texture for the transform coder.
  void NoiseRect(Rect rect, uint32_t seed);
  // Text from the 5 x 7 font, each font pixel a square of `scale` pixels, one blank column
  // between letters.
  void Text(int x, int y, int scale, std::string_view text, Rgb colour);

 private:
  Rect Clip(Rect rect) const;

  int width_, height_;
  std::vector<uint8_t> rgb_;
};

constexpr int TextWidth(std::string_view text, int scale) {
  return int(text.size()) * 6 * scale;
}

}  // namespace zelksynth
