/*
 * Opens the display buffer and copies its lock result into the player's own PixelArea.
 */
#include "src/tools/zelkplay/host/bufferdisplay.h"

namespace zelkplay {

std::unique_ptr<BufferDisplay> BufferDisplay::Open(DisplayWindow window, uint32_t width,
                                                   uint32_t height, uint32_t styleWord,
                                                   std::string* error) {
  ZelkDisplayBuffer* b = DisplayBufferOpen(window, width, height, styleWord);
  if (!b) {
    *error = DisplayBufferGetError();
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique here.
  return std::unique_ptr<BufferDisplay>(new BufferDisplay(b));
}

bool BufferDisplay::Lock(PixelArea* area) {
  // On failure *area is left as it was, so the caller must check the result before using it.
  if (!DisplayBufferLock(b_)) return false;
  area->memory = b_->memory;
  area->pitch = b_->pitch;
  area->height = b_->height;
  return true;
}

}  // namespace zelkplay
