/* Zelk display buffer: the surface a player converts each frame into and shows in its window.

   One buffer shows one movie in one window with one blit style for its life. Per frame:
     DisplayBufferLock -> ZelkConvertFrame(movie, memory, pitch, height, width, height,
                                           flags | extra) -> DisplayBufferUnlock ->
     ZelkGetDirtyRects(movie, flags) -> DisplayBufferBlit(buffer, ZelkDirtyRects(movie), count)
   (or DisplayBufferBlit(buffer, NULL, 0) after a ZELK_CONVERT_ALL redraw, which the caller makes
   whenever ZELK_BUFFER_DIRTY is set).

   A static library (zelk_display) over libzelk's public calls.

   The window is the platform's: an HWND on Windows, an SDL_Window* on Linux. On Linux the buffer
   draws through the window's surface (SDL_GetWindowSurface); the caller must not put an SDL
   renderer of its own on the same window.

   Every call runs on the window's thread; nothing here is locked. */
#ifndef ZELK_ZELKDISPLAY_H
#define ZELK_ZELKDISPLAY_H

#include <stdint.h>

#include "zelk/zelk.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Blit styles: bits 0-4 of the style word. */
typedef enum ZelkBlitStyle {
  ZELK_BLIT_AUTOMATIC = 0, /* as ZELK_BLIT_DIB_SECTION */
  ZELK_BLIT_PRIMARY = 1,
  ZELK_BLIT_DIB_SECTION = 2,
  ZELK_BLIT_OVERLAY_YV12 = 3,
  ZELK_BLIT_OVERLAY_YUY2 = 4,
  ZELK_BLIT_OVERLAY_UYVY = 5,
  ZELK_BLIT_OFFSCREEN_YV12 = 6,
  ZELK_BLIT_OFFSCREEN_YUY2 = 7,
  ZELK_BLIT_OFFSCREEN_UYVY = 8,
  ZELK_BLIT_OFFSCREEN_VIDEO_RGB = 9,
  ZELK_BLIT_OFFSCREEN_SYSTEM_RGB = 10
} ZelkBlitStyle;

#define ZELK_DISPLAY_STYLE_MASK 0x0000001Fu
#define ZELK_DISPLAY_CHANGE_MODE 0x00800000u /* apply the requested display mode before opening */

/* Stretch classes, per direction; the request sits in bits 24-31 of the style word. */
#define ZELK_STRETCH_WIDTH_MULTIPLE 0x80000000u  /* destination width a multiple of the width */
#define ZELK_STRETCH_WIDTH_UP 0x40000000u        /* destination wider, any factor */
#define ZELK_STRETCH_WIDTH_DIVIDE 0x20000000u    /* width a multiple of the destination width */
#define ZELK_STRETCH_WIDTH_DOWN 0x10000000u      /* destination narrower, any factor */
#define ZELK_STRETCH_HEIGHT_MULTIPLE 0x08000000u /* the same four for the height */
#define ZELK_STRETCH_HEIGHT_UP 0x04000000u
#define ZELK_STRETCH_HEIGHT_DIVIDE 0x02000000u
#define ZELK_STRETCH_HEIGHT_DOWN 0x01000000u
#define ZELK_STRETCH_ALL 0xFF000000u

/* Buffer flag word (flags of the buffer): the ZelkPixelFormat in bits 0-3, ZELK_BUFFER_DIRECT and
   ZELK_BUFFER_STRETCHED (zelk.h) and this bit. The caller ORs it into the conversion flags. */
#define ZELK_BUFFER_FORMAT_MASK 0x0000000Fu
#define ZELK_BUFFER_DIRTY \
  0x80000000u /* redraw everything next (= ZELK_CONVERT_ALL); unlock clears */

/* The window of the platform: HWND on Windows, SDL_Window* on Linux. */
typedef void* DisplayWindow;

/* Owned by the caller between open and close; read its fields, never write them. */
typedef struct ZelkDisplayBuffer {
  uint32_t width, height;               /* picture size in pixels */
  uint32_t windowWidth, windowHeight;   /* outer window size showing the destination area */
  uint32_t flags;                       /* buffer flag word */
  uint8_t* memory;                      /* top-left pixel of the picture; only while locked */
  int32_t pitch;                        /* line pitch; only while locked */
  int32_t clientOffsetX, clientOffsetY; /* client origin minus window origin */
  uint32_t screenWidth, screenHeight, screenBits;
  uint32_t borderWidth, borderHeight; /* window size minus client size */
  uint32_t allowedStretch;            /* ZELK_STRETCH_* bits this style can do */
  uint32_t destWidth, destHeight;     /* size at which the picture is shown */
  void* surface;                      /* the style's video surface (the primary for style 1) */
  void* clipper;                      /* the window's clipper of the video surfaces */
  int32_t screenX, screenY;           /* screen position of the picture */
  int32_t offsetX, offsetY;           /* picture position inside the client area */
  DisplayWindow window;
  uint32_t iconic; /* 1 while the window is minimised: locks fail */
  uint32_t isOverlay, isOffscreen, isPrimary;
  uint32_t overlayShown;
  uint32_t hideCursor;      /* the cursor is drawn into the screen: hide it around locks */
  uint32_t cursorHideCount; /* hide calls made by the current lock */
  void* lockedSurface;      /* the surface the current lock holds */
  uint32_t style;           /* ZelkBlitStyle in use (2 for Automatic) */
  uint32_t ownsDirectDraw, ownsDisplayMode;
  void* dibBitmap; /* the DIB section style's picture */
  uint8_t* dibBits;
  int32_t dibPitch;
  uint32_t dibBytesPerPixel;
} ZelkDisplayBuffer;

/* Opens a buffer of width x height pixels for the window with the style word (style, mode bit,
   requested stretch). Null on failure; DisplayBufferGetError() then tells why. */
ZelkDisplayBuffer* DisplayBufferOpen(DisplayWindow window, uint32_t width, uint32_t height,
                                     uint32_t styleWord);
void DisplayBufferClose(ZelkDisplayBuffer* buffer);
/* 1 with memory and pitch set, or 0 (minimised window, lost surface that cannot be restored). */
int DisplayBufferLock(ZelkDisplayBuffer* buffer);
int DisplayBufferUnlock(ZelkDisplayBuffer* buffer);
/* Copies the rectangles (buffer pixels; null: the whole picture) to the window. */
void DisplayBufferBlit(ZelkDisplayBuffer* buffer, const ZelkRect* rects, uint32_t count);
/* Places the picture at (x, y) of the client area; call again when the window moved. */
void DisplayBufferSetOffset(ZelkDisplayBuffer* buffer, int32_t y, int32_t x);
/* Sets the shown size (0: the screen's); 1 when the style can stretch that way in both
   directions, else 0 and the refused direction keeps its size. */
int DisplayBufferSetScale(ZelkDisplayBuffer* buffer, uint32_t destWidth, uint32_t destHeight);
/* Adjusts a proposed window position for the buffer opened last. */
void DisplayBufferFitPosition(int32_t* x, int32_t* y);
/* Fills the picture with black; 1 when it could lock. */
int DisplayBufferClear(ZelkDisplayBuffer* buffer);
const char* DisplayBufferStyleName(const ZelkDisplayBuffer* buffer);
/* The name of a style number, "" past the last. */
const char* DisplayStyleName(uint32_t style);
/* The reason for the last failed open; emptied by every open. */
const char* DisplayBufferGetError(void);

/* Requests the display mode of the player's option value (hundreds = depth choice 0-6,
   rest = resolution code 1-13); applied by the next open whose style word has
   ZELK_DISPLAY_CHANGE_MODE,
   then forgotten. 0 for a value outside the tables. */
int DisplayRequestMode(uint32_t optionValue);

#ifdef __cplusplus
}
#endif

/* The names without the prefix, for callers that define ZELK_SHORT_NAMES. */
#ifdef ZELK_SHORT_NAMES
typedef ZelkDisplayBuffer DisplayBuffer;
typedef ZelkBlitStyle BlitStyle;
#define BlitAutomatic ZELK_BLIT_AUTOMATIC
#define BlitPrimary ZELK_BLIT_PRIMARY
#define BlitDibSection ZELK_BLIT_DIB_SECTION
#define BlitOverlayYV12 ZELK_BLIT_OVERLAY_YV12
#define BlitOverlayYUY2 ZELK_BLIT_OVERLAY_YUY2
#define BlitOverlayUYVY ZELK_BLIT_OVERLAY_UYVY
#define BlitOffscreenYV12 ZELK_BLIT_OFFSCREEN_YV12
#define BlitOffscreenYUY2 ZELK_BLIT_OFFSCREEN_YUY2
#define BlitOffscreenUYVY ZELK_BLIT_OFFSCREEN_UYVY
#define BlitOffscreenVideoRgb ZELK_BLIT_OFFSCREEN_VIDEO_RGB
#define BlitOffscreenSystemRgb ZELK_BLIT_OFFSCREEN_SYSTEM_RGB
#define DisplayStyleMask ZELK_DISPLAY_STYLE_MASK
#define DisplayChangeMode ZELK_DISPLAY_CHANGE_MODE
#define StretchWidthMultiple ZELK_STRETCH_WIDTH_MULTIPLE
#define StretchWidthUp ZELK_STRETCH_WIDTH_UP
#define StretchWidthDivide ZELK_STRETCH_WIDTH_DIVIDE
#define StretchWidthDown ZELK_STRETCH_WIDTH_DOWN
#define StretchHeightMultiple ZELK_STRETCH_HEIGHT_MULTIPLE
#define StretchHeightUp ZELK_STRETCH_HEIGHT_UP
#define StretchHeightDivide ZELK_STRETCH_HEIGHT_DIVIDE
#define StretchHeightDown ZELK_STRETCH_HEIGHT_DOWN
#define StretchAll ZELK_STRETCH_ALL
#define BufferFormatMask ZELK_BUFFER_FORMAT_MASK
#define BufferDirty ZELK_BUFFER_DIRTY
#endif

#endif /* ZELK_ZELKDISPLAY_H */
