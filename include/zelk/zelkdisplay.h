/* Zelk display buffer: the surface a player converts each frame into and shows in its window.

   One buffer shows one movie in one window with one blit style for its life. Per frame:
     DisplayBufferLock -> ZelkConvertFrame(movie, memory, pitch, height, width, height,
                                           flags | extra) -> DisplayBufferUnlock ->
     ZelkGetDirtyRects(movie, flags) -> DisplayBufferBlit(buffer, ZelkDirtyRects(movie), count)
   (or DisplayBufferBlit(buffer, NULL, 0) after a ConvertAll redraw).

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
typedef enum BlitStyle {
  BlitAutomatic = 0, /* as BlitDibSection */
  BlitPrimary = 1,
  BlitDibSection = 2,
  BlitOverlayYV12 = 3,
  BlitOverlayYUY2 = 4,
  BlitOverlayUYVY = 5,
  BlitOffscreenYV12 = 6,
  BlitOffscreenYUY2 = 7,
  BlitOffscreenUYVY = 8,
  BlitOffscreenVideoRgb = 9,
  BlitOffscreenSystemRgb = 10
} BlitStyle;

#define DisplayStyleMask 0x0000001Fu
#define DisplayChangeMode 0x00800000u /* apply the requested display mode before opening */

/* Stretch classes, per direction; the request sits in bits 24-31 of the style word. */
#define StretchWidthMultiple 0x80000000u  /* destination width an integer multiple of the width */
#define StretchWidthUp 0x40000000u        /* destination wider, any factor */
#define StretchWidthDivide 0x20000000u    /* width an integer multiple of the destination width */
#define StretchWidthDown 0x10000000u      /* destination narrower, any factor */
#define StretchHeightMultiple 0x08000000u /* the same four for the height */
#define StretchHeightUp 0x04000000u
#define StretchHeightDivide 0x02000000u
#define StretchHeightDown 0x01000000u
#define StretchAll 0xFF000000u

/* Buffer flag word (DisplayBuffer.flags): the PixelFormat in bits 0-3 and these bits. The caller
   ORs it into the conversion flags. BufferDirect and BufferStretched are defined in zelk.h. */
#define BufferFormatMask 0x0000000Fu
#define BufferDirty 0x80000000u /* redraw everything next (equals ConvertAll); cleared by unlock \
                                 */

/* The window of the platform: HWND on Windows, SDL_Window* on Linux. */
typedef void* DisplayWindow;

/* Owned by the caller between open and close; read its fields, never write them. */
typedef struct DisplayBuffer {
  uint32_t width, height;               /* picture size in pixels */
  uint32_t windowWidth, windowHeight;   /* outer window size showing the destination area */
  uint32_t flags;                       /* buffer flag word */
  uint8_t* memory;                      /* top-left pixel of the picture; only while locked */
  int32_t pitch;                        /* line pitch; only while locked */
  int32_t clientOffsetX, clientOffsetY; /* client origin minus window origin */
  uint32_t screenWidth, screenHeight, screenBits;
  uint32_t borderWidth, borderHeight; /* window size minus client size */
  uint32_t allowedStretch;            /* Stretch* bits this style can do */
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
  uint32_t style;           /* BlitStyle in use (2 for Automatic) */
  uint32_t ownsDirectDraw, ownsDisplayMode;
  void* dibBitmap; /* the DIB section style's picture */
  uint8_t* dibBits;
  int32_t dibPitch;
  uint32_t dibBytesPerPixel;
} DisplayBuffer;

/* Opens a buffer of width x height pixels for the window with the style word (style, mode bit,
   requested stretch). Null on failure; DisplayBufferGetError() then tells why. */
DisplayBuffer* DisplayBufferOpen(DisplayWindow window, uint32_t width, uint32_t height,
                                 uint32_t styleWord);
void DisplayBufferClose(DisplayBuffer* buffer);
/* 1 with memory and pitch set, or 0 (minimised window, lost surface that cannot be restored). */
int DisplayBufferLock(DisplayBuffer* buffer);
int DisplayBufferUnlock(DisplayBuffer* buffer);
/* Copies the rectangles (buffer pixels; null: the whole picture) to the window. */
void DisplayBufferBlit(DisplayBuffer* buffer, const ZelkRect* rects, uint32_t count);
/* Places the picture at (x, y) of the client area; call again when the window moved. */
void DisplayBufferSetOffset(DisplayBuffer* buffer, int32_t y, int32_t x);
/* Sets the shown size (0: the screen's); 1 when the style can stretch that way in both
   directions, else 0 and the refused direction keeps its size. */
int DisplayBufferSetScale(DisplayBuffer* buffer, uint32_t destWidth, uint32_t destHeight);
/* Adjusts a proposed window position for the buffer opened last. */
void DisplayBufferFitPosition(int32_t* x, int32_t* y);
/* Fills the picture with black; 1 when it could lock. */
int DisplayBufferClear(DisplayBuffer* buffer);
const char* DisplayBufferStyleName(const DisplayBuffer* buffer);
/* The name of a style number, "" past the last. */
const char* DisplayStyleName(uint32_t style);
/* The reason for the last failed open; emptied by every open. */
const char* DisplayBufferGetError(void);

/* Requests the display mode of the player's option value (hundreds = depth choice 0-6,
   rest = resolution code 1-13); applied by the next open whose style word has DisplayChangeMode,
   then forgotten. 0 for a value outside the tables. */
int DisplayRequestMode(uint32_t optionValue);

#ifdef __cplusplus
}
#endif

#endif /* ZELK_ZELKDISPLAY_H */
