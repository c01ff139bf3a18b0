/*
 * Turns sizes, masks and rectangles into the numbers needed to show a picture, and fills picture
 * memory with black. No function keeps state, so they can be called in any order. A stretch class
 * and the set built from device capabilities share one bit layout, so a mask test tells whether
 * the device covers the class. PixelFormat codes derived from surface layouts select the pixel
 * size and the fill pattern. Scaling multiplies in 64 bits before it divides, so large coordinates
 * do not overflow in the product.
 */
#include "sdk/display/displayrules.h"

#include <cstring>

#include "zelk/zelkdisplay.h"

namespace zelk::display {

// Height bits are the width bits shifted right by 4. For example 320 to 640 is a multiple, 320 to
// 480 is up, 640 to 320 is a divide and 640 to 480 is down. A zero size gives 0 and never reaches
// the remainder.
uint32_t StretchClass(uint32_t size, uint32_t dest, bool height) {
  const int shift = height ? 4 : 0;
  if (dest == size || size == 0 || dest == 0) return 0;
  if (dest > size) return (dest % size == 0 ? StretchWidthMultiple : StretchWidthUp) >> shift;
  return (size % dest == 0 ? StretchWidthDivide : StretchWidthDown) >> shift;
}

uint32_t StretchSetFromCaps(uint32_t caps) {
  uint32_t set = 0;
  for (int axis = 0; axis < 2; ++axis) {
    // The two layouts run in opposite directions: Y capabilities sit above the X ones, while
    // height stretch bits sit below the width ones. Shifting both right lets the X tests serve
    // both axes.
    const uint32_t c = caps >> (4 * axis);
    const int shift = 4 * axis;
    // Free stretching includes whole multiples, so it sets both bits; the integer capability sets
    // only one.
    if (c & kCapStretchX) set |= (StretchWidthMultiple | StretchWidthUp) >> shift;
    if (c & kCapStretchXInteger) set |= StretchWidthMultiple >> shift;
    if (c & kCapShrinkX) set |= (StretchWidthDivide | StretchWidthDown) >> shift;
    if (c & kCapShrinkXInteger) set |= StretchWidthDivide >> shift;
  }
  return set;
}

int32_t PixelFormatOf(const SurfaceFormat& f) {
  if (f.fourCC == kFourCCUYVY) return UYVY;
  if (f.fourCC == kFourCCYV12) return YV12;
  if (f.fourCC == kFourCCYUY2) return YUY2;
  // An unknown FourCC ends here, because the channel masks describe RGB layouts only.
  if (f.fourCC != 0) return -1;
  switch (f.bitCount) {
    case 8:
      return Pal332;
    case 24:
      return f.redMask == 0xFF0000 ? Rgb24 : Bgr24;
    case 32:
      if (f.alphaMask) return f.redMask == 0xFF0000 ? Argb32 : Abgr32;
      return f.redMask == 0xFF0000 ? Xrgb32 : Xbgr32;
    case 16:
      if (f.redMask == 0xF800 && f.greenMask == 0x07E0 && f.blueMask == 0x001F) return Rgb565;
      // Tested before Xrgb1555, whose check ignores alpha and would otherwise claim this layout
      // too.
      if (f.alphaMask == 0x8000 && f.redMask == 0x7C00)
        return f.greenMask == 0x03E0 && f.blueMask == 0x001F ? Argb1555 : -1;
      if (f.redMask == 0x7C00 && f.greenMask == 0x03E0 && f.blueMask == 0x001F) return Xrgb1555;
      if (f.redMask == 0xFC00) {
        if (f.greenMask == 0x03E0 && f.blueMask == 0x001F) return Rgb655;
        if (f.greenMask == 0x03F0 && f.blueMask == 0x000F) return Rgb664;
        return -1;
      }
      if (f.alphaMask == 0xF000 && f.redMask == 0x0F00 && f.greenMask == 0x00F0 &&
          f.blueMask == 0x000F)
        return Argb4444;
      return -1;
    default:
      return -1;
  }
}

uint32_t BytesPerPixel(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case Pal332:
    case YV12:
      return 1;
    case Rgb24:
    case Bgr24:
      return 3;
    case Xrgb32:
    case Xbgr32:
    case Argb32:
    case Abgr32:
      return 4;
    // The 16-bit RGB formats and packed YUY2 and UYVY land here, as does an unknown code.
    default:
      return 2;
  }
}

uint32_t ColourKey(uint32_t bitsPerPixel, uint32_t redMask, uint32_t blueMask) {
  if (bitsPerPixel == 8) return 253;
  // x & -x keeps the lowest set bit of a mask, the smallest nonzero value of that channel. With
  // 565 masks, 0xF800 gives 0x0800 and 0x001F gives 1, so the key is 0x0801.
  return (redMask & (0u - redMask)) + (blueMask & (0u - blueMask));
}

Box ScaledBox(const ZelkRect& r, uint32_t width, uint32_t height, uint32_t destWidth,
              uint32_t destHeight, int32_t originX, int32_t originY) {
  auto scale = [](int32_t v, uint32_t dest, uint32_t size) {
    return int32_t(int64_t(v) * int64_t(dest) / int64_t(size));
  };
  // Both edges are scaled, not the size, so neighbouring rectangles still meet after rounding. At
  // 320 to 480, x 1 with width 1 becomes 1 to 3, and the next pixel starts at 3. Width and height
  // are divisors and must be nonzero.
  return Box{originX + scale(r.x, destWidth, width), originY + scale(r.y, destHeight, height),
             originX + scale(r.x + r.width, destWidth, width),
             originY + scale(r.y + r.height, destHeight, height)};
}

bool ClipToPicture(const ZelkRect& r, uint32_t width, uint32_t height, ZelkRect* out) {
  const int64_t left = r.x < 0 ? 0 : r.x, top = r.y < 0 ? 0 : r.y;
  int64_t right = int64_t(r.x) + r.width, bottom = int64_t(r.y) + r.height;
  if (right > int64_t(width)) right = width;
  if (bottom > int64_t(height)) bottom = height;
  // Also catches rectangles wholly outside: x 400 with width 10 in a 320 picture gives left 400
  // and right 320. The output is then left unwritten.
  if (right <= left || bottom <= top) return false;
  *out = ZelkRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
  return true;
}

namespace {

// Moves the source edge by the destination's cut, in source pixels.
int32_t SourceCut(int32_t cut, const Box& src, const Box& dst, bool vertical) {
  const int64_t s = vertical ? src.bottom - src.top : src.right - src.left;
  const int64_t d = vertical ? dst.bottom - dst.top : dst.right - dst.left;
  // With a 320 source shown at 640, a cut of 100 screen pixels removes 50 source pixels. An empty
  // destination cuts nothing, which avoids dividing by zero.
  return d > 0 ? int32_t(int64_t(cut) * s / d) : 0;
}

}  // namespace

bool ClipOverlay(Box* src, Box* dst, uint32_t screenWidth, uint32_t screenHeight) {
  // The cuts use these copies, so trimming one edge does not change the scale used for the
  // opposite one.
  const Box s = *src, d = *dst;
  const int32_t w = int32_t(screenWidth), h = int32_t(screenHeight);
  if (d.left < 0) src->left += SourceCut(-d.left, s, d, false), dst->left = 0;
  if (d.top < 0) src->top += SourceCut(-d.top, s, d, true), dst->top = 0;
  if (d.right > w) src->right -= SourceCut(d.right - w, s, d, false), dst->right = w;
  if (d.bottom > h) src->bottom -= SourceCut(d.bottom - h, s, d, true), dst->bottom = h;
  // Both boxes have already been changed when this returns false.
  return dst->right > dst->left && dst->bottom > dst->top && src->right > src->left &&
         src->bottom > src->top;
}

int32_t AlignClientX(int32_t clientX, uint32_t screenBytesPerPixel) {
  const int32_t step = screenBytesPerPixel == 4 ? 2 : screenBytesPerPixel == 3 ? 8 : 4;
  // The mask works because each step is a power of two. With step 4, 101 becomes 104 and -5
  // becomes -4.
  return (clientX + step - 1) & ~(step - 1);
}

namespace {

void FillWords(uint8_t* line, uint32_t pairs, uint8_t first, uint8_t second) {
  for (uint32_t i = 0; i < pairs; ++i) line[2 * i] = first, line[2 * i + 1] = second;
}

}  // namespace

// Only the width's bytes of each line are written, so padding up to the pitch keeps its contents.
// Luma is 0 in the packed formats but 16 in YV12; neutral chroma is 128.
void ClearToBlack(uint8_t* memory, int32_t pitch, uint32_t width, uint32_t height,
                  uint32_t pixelFormat) {
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* line = memory + int64_t(y) * pitch;
    if (pixelFormat == YUY2)
      FillWords(line, width, 0, 128);
    else if (pixelFormat == UYVY)
      FillWords(line, width, 128, 0);
    else if (pixelFormat == YV12)
      std::memset(line, 16, width);
    else
      std::memset(line, 0, size_t(width) * BytesPerPixel(pixelFormat));
  }
  if (pixelFormat != YV12) return;
  // Both chroma planes follow the luma plane: height / 2 lines of pitch / 2 each.
  uint8_t* chroma = memory + int64_t(pitch) * height;
  const int32_t chromaPitch = pitch / 2;
  // Runs over both planes at once: a height of 480 gives 480 lines, 240 per plane. An odd height
  // is rounded down first.
  for (uint32_t y = 0; y < height / 2 * 2; ++y)
    std::memset(chroma + int64_t(y) * chromaPitch, 128, width / 2);
}

}  // namespace zelk::display
