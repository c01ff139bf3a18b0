// The system calls of a display back end: one record of function pointers per back end. The
// display buffer's logic (styles, stretch rules, positions, clipping, clearing, mode fallbacks,
// cursor hiding) only ever reaches the screen through it, so a scripted record can stand in for
// the system in tests. A back end leaves the entries of what it cannot do null.
#pragma once
#include <cstdint>

namespace zelk::display {

// A rectangle as left, top, right, bottom (exclusive).
struct Box {
  int32_t left, top, right, bottom;
};

// The pixel layout of a surface: a FourCC, or a bit count with channel masks.
struct SurfaceFormat {
  uint32_t fourCC;
  uint32_t bitCount;
  uint32_t redMask, greenMask, blueMask, alphaMask;
};

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kFourCCYV12 = FourCC('Y', 'V', '1', '2');
constexpr uint32_t kFourCCYUY2 = FourCC('Y', 'U', 'Y', '2');
constexpr uint32_t kFourCCUYVY = FourCC('U', 'Y', 'V', 'Y');

// Stretch and shrink capabilities of the overlay or blit hardware (the device's FX bits).
enum StretchCaps : uint32_t {
  kCapStretchX = 1,
  kCapStretchXInteger = 2,
  kCapShrinkX = 4,
  kCapShrinkXInteger = 8,
  kCapStretchY = 16,
  kCapStretchYInteger = 32,
  kCapShrinkY = 64,
  kCapShrinkYInteger = 128,
};

enum class SurfaceKind : uint32_t { kOverlay, kOffscreenVideo, kOffscreenSystem };

enum class LockResult : uint32_t { kOk, kLost, kFailed };

struct Locked {
  uint8_t* memory;
  int32_t pitch;
  uint32_t width, height;  // the surface's size, to keep writes inside it
};

// Where the window is, in screen coordinates.
struct WindowMetrics {
  int32_t windowLeft, windowTop, windowWidth, windowHeight;  // outer rectangle
  int32_t clientLeft, clientTop;                             // client origin on the screen
  int32_t clientWidth, clientHeight;
  int32_t visible, iconic;
};

struct DisplaySystem {
  const char* name;

  // Window and screen.
  int (*measureWindow)(void* window, WindowMetrics* out);
  void (*screenSize)(void* window, uint32_t* width, uint32_t* height);
  uint32_t (*screenBits)(void* window);  // bits per pixel of the screen the window is on

  // Display modes outside the video-surface connection: 1 when the screen runs the mode (bits 0:
  // keep the depth); restoreMode puts the user's mode back.
  int (*changeMode)(void* window, uint32_t width, uint32_t height, uint32_t bits);
  void (*restoreMode)(void* window);

  // The DIB section style: a picture in system memory in the given layout, copied with scaling.
  int (*screen16Is565)(void* window);
  void* (*createDib)(void* window, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                     const uint32_t masks[3], int32_t pitch, uint8_t** bits);
  void (*releaseDib)(void* dib);
  // src in picture pixels, dst in client coordinates.
  void (*blitDib)(void* dib, void* window, const Box& src, const Box& dst);

  // Video surfaces. connect null: this back end has none.
  int (*connect)(void* window, int exclusive);  // 1 with the device at its cooperative level
  int (*createPrimary)();                       // 1 with the primary surface
  void (*disconnect)();
  int (*setExclusiveMode)(uint32_t width, uint32_t height, uint32_t bits);
  void (*capabilities)(uint32_t* overlayCaps, uint32_t* blitCaps);
  void* (*primary)();
  void (*primaryOrigin)(void* window, int32_t* x, int32_t* y);  // screen position of its (0, 0)
  void* (*createSurface)(void* window, SurfaceKind kind, uint32_t fourCC, uint32_t width,
                         uint32_t height);
  void (*releaseSurface)(void* surface);
  void (*surfaceFormat)(void* surface, SurfaceFormat* out);
  LockResult (*lock)(void* surface, Locked* out);
  void (*unlock)(void* surface);
  int (*restore)(void* surface);
  void* (*createClipper)(void* window);
  void (*releaseClipper)(void* clipper);
  // Fills dst (screen coordinates) of the primary with the colour key, clipped to the window.
  void (*fillKey)(void* clipper, const Box& dst, uint32_t key);
  // Copies src of the surface to dst (screen coordinates) of the primary, clipped to the window.
  void (*blitSurface)(void* surface, void* clipper, const Box& src, const Box& dst);
  // Shows the overlay's src at dst (screen coordinates) where the key colour is; null src hides.
  void (*updateOverlay)(void* surface, void* window, const Box* src, const Box* dst, uint32_t key);
  // Called after each batch of copies, so that systems which collect them can show them.
  void (*present)(void* window, const Box* dirty, uint32_t count);

  // Cursor.
  int (*mousePresent)();
  void (*cursorPosition)(int32_t* x, int32_t* y);
  void (*cursorSize)(uint32_t* width, uint32_t* height);
  int (*showCursor)(int show);  // the display count afterwards; shown while it is >= 0
  void* (*windowCursor)(void* window);
  // Writes into the primary under the cursor and reports whether hiding the cursor undid it.
  int (*probeSoftwareCursor)(void* primary, void* cursor, const Locked& locked);
};

// The systems that serve the two kinds of style on this platform: the DIB section style and the
// video-surface styles. Tests install their own (null restores the built-in table).
const DisplaySystem* DibSystem();
const DisplaySystem* VideoSystem();
void InstallDisplaySystems(const DisplaySystem* dib, const DisplaySystem* video);

}  // namespace zelk::display
