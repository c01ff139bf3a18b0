// The process-wide services under the display buffer: the reference-counted connection to the
// video-surface system, the reference-counted display-mode change with its depth fallbacks and
// single restore, and the cursor test and hiding around locks. Window thread only; not locked.
#pragma once
#include <cstdint>

#include "sdk/display/displaysystem.h"

namespace zelk::display {

struct RequestedMode {
  uint32_t width, height, depthCode;  // all nonzero when a mode is requested
};

struct DisplayState {
  uint32_t connections;  // video-surface connection references
  bool exclusive;        // the connection runs the screen in a mode of its own
  uint32_t overlayStretch, blitStretch;
  uint32_t screenWidth, screenHeight, bitsPerPixel, bytesPerPixel;
  uint32_t colourKey;
  uint32_t modeReferences;
  bool modeChanged;
  void* modeWindow;  // the window the mode change was made for
  RequestedMode requested;
  // Cursor test cache and cursor size.
  bool cursorCached;
  void* cachedCursor;
  uint8_t* cachedAddress;
  int32_t cachedPitch;
  int cachedAnswer;
  bool cursorSizeKnown;
  uint32_t cursorWidth, cursorHeight;
};

DisplayState& State();
// Forgets everything (tests; with no reference held).
void ResetDisplayState();

// The depths tried for a depth code, in order; `count` receives how many (0 for an unknown code).
const uint32_t* DepthSequence(uint32_t depthCode, uint32_t* count);
// The requested mode of a player option value (hundreds × 100 + resolution code); false when
// the value is outside the tables.
bool ModeOfOption(uint32_t optionValue, RequestedMode* out);

void DirectDrawAcquire(int exclusive, void* window);
void DirectDrawRelease();
int DisplayModeAcquire(void* window, int apply);
void DisplayModeRelease();

int SoftwareCursorTest(void* primary, void* cursor);
uint32_t CursorHideIfOver(int32_t x, int32_t y, uint32_t width, uint32_t height);
void CursorShow(uint32_t count);

}  // namespace zelk::display
