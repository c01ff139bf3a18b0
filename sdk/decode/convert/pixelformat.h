/* Destination pixel formats and flag bits of the frame conversion. Plain C so that it can sit in
   the public header. */
#ifndef ZELK_PIXELFORMAT_H
#define ZELK_PIXELFORMAT_H

/* Destination layouts (flags & ConvertFormatMask). Channel positions are for the pixel read as
   a little-endian integer of its size. */
typedef enum PixelFormat {
  Pal332 = 0,   /* 1 byte: colour-cube index R 0-2, G 3-5, B 6-7 */
  Rgb24 = 1,    /* 3 bytes: B, G, R in memory */
  Bgr24 = 2,    /* 3 bytes: R, G, B in memory */
  Xrgb32 = 3,   /* R 16-23, G 8-15, B 0-7, top byte zero */
  Xbgr32 = 4,   /* B 16-23, G 8-15, R 0-7, top byte zero */
  Argb32 = 5,   /* A 24-31, R 16-23, G 8-15, B 0-7 */
  Abgr32 = 6,   /* A 24-31, B 16-23, G 8-15, R 0-7 */
  Argb4444 = 7, /* A 12-15, R 8-11, G 4-7, B 0-3 */
  Argb1555 = 8, /* A 15, R 10-14, G 5-9, B 0-4 */
  Xrgb1555 = 9, /* R 10-14, G 5-9, B 0-4, bit 15 zero */
  Rgb565 = 10,  /* R 11-15, G 5-10, B 0-4 */
  Rgb655 = 11,  /* R 10-15, G 5-9, B 0-4 */
  Rgb664 = 12,  /* R 10-15, G 4-9, B 0-3 */
  YUY2 = 13,    /* packed pairs Y0, U, Y1, V */
  UYVY = 14,    /* packed pairs U, Y0, V, Y1 */
  YV12 = 15     /* planar: Y plane, then V plane, then U plane */
} PixelFormat;

/* Conversion flag word. */
#define ConvertFormatMask 0x0000000Fu
#define ConvertShowAlpha 0x00000800u  /* alpha plane as brightness, luma as alpha */
#define ConvertSwapChroma 0x00010000u /* the two chroma planes are stored the other way round */
#define ConvertGrey 0x00020000u       /* read no chroma: every chroma sample is 128 */
#define ConvertNeverSkip 0x00080000u  /* never drop the conversion of a late frame */
#define ConvertScaleMask 0x70000000u  /* scaling mode 0..7 in bits 28 to 30 */
#define ConvertScaleShift 28
#define ConvertAll 0x80000000u /* convert every pixel, ignore the change map */

/* The movie's open flags that every conversion ORs in: scaling mode, swapped chroma, grey. */
#define ConvertMovieFlagsMask 0x70030000u

#endif /* ZELK_PIXELFORMAT_H */
