// The display buffer's arithmetic: stretch classes, surface formats, colour keys, rectangle
// scaling, overlay clipping at the screen edge, window-position alignment and clearing to black.
// Pure functions of their arguments.
#pragma once
#include <cstdint>

#include "sdk/display/displaysystem.h"
#include "zelk/zelk.h"

namespace zelk::display {

// The stretch class of showing `size` pixels at `dest` pixels in one direction: 0 when equal,
// else one of the four width bits (height: the four height bits).
uint32_t StretchClass(uint32_t size, uint32_t dest, bool height);
// The Stretch* bits that a device's stretch/shrink capability bits allow.
uint32_t StretchSetFromCaps(uint32_t caps);

// The PixelFormat code of a surface layout; -1 for a layout without a code.
int32_t PixelFormatOf(const SurfaceFormat& format);
// Bytes per pixel of a PixelFormat (1 for the luma plane of YV12).
uint32_t BytesPerPixel(uint32_t pixelFormat);
// The overlay colour key: 253 on an 8-bit screen, else the darkest magenta the masks can hold.
uint32_t ColourKey(uint32_t bitsPerPixel, uint32_t redMask, uint32_t blueMask);

// The destination of picture rectangle r when the picture of width x height is shown at
// destWidth x destHeight, with its origin at (originX, originY).
Box ScaledBox(const ZelkRect& r, uint32_t width, uint32_t height, uint32_t destWidth,
              uint32_t destHeight, int32_t originX, int32_t originY);
// r cut to the picture; false when nothing remains.
bool ClipToPicture(const ZelkRect& r, uint32_t width, uint32_t height, ZelkRect* out);
// Cuts an overlay destination to the screen and its source by the matching amount. False when
// nothing remains.
bool ClipOverlay(Box* src, Box* dst, uint32_t screenWidth, uint32_t screenHeight);

// The client x rounded up to the pixel alignment that the screen's bytes per pixel want.
int32_t AlignClientX(int32_t clientX, uint32_t screenBytesPerPixel);

// Writes black over height lines of width pixels of a buffer in the PixelFormat. YV12 expects
// its chroma planes behind the luma plane as the conversion writes them.
void ClearToBlack(uint8_t* memory, int32_t pitch, uint32_t width, uint32_t height,
                  uint32_t pixelFormat);

}  // namespace zelk::display
