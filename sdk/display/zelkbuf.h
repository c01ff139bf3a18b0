// What the display buffer's files share: its error text, the buffer opened last, the system of
// a buffer and the overlay update.
#pragma once
#include "sdk/display/displaysystem.h"
#include "zelk/zelkdisplay.h"

namespace zelk::display {

void SetDisplayError(const char* text);
DisplayBuffer*& CurrentBuffer();

// The system that serves the buffer's style.
inline const DisplaySystem& SystemOf(const DisplayBuffer* b) {
  return b->style == BlitDibSection ? *DibSystem() : *VideoSystem();
}

// Positions an overlay over the picture's place on the screen; show: make it visible.
void UpdateOverlay(DisplayBuffer* b, bool show);

}  // namespace zelk::display
