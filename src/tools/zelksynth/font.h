// A 5 x 7 bitmap font for printable ASCII (32 to 126), so text needs no font file.
#pragma once
#include <cstdint>

namespace zelksynth {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;

// Whether pixel (x, y) of the glyph for c is set, x from the left, y from the top. Characters
// outside 32 to 126 draw as '?'.
bool GlyphPixel(char c, int x, int y);

}  // namespace zelksynth
