// The player's display over the library's display buffer (zelkdisplay.h).
#ifndef ZELKPLAY_HOST_BUFFERDISPLAY_H
#define ZELKPLAY_HOST_BUFFERDISPLAY_H

#include <memory>
#include <string>

#include "src/tools/zelkplay/core/host.h"
#include "zelk/zelkdisplay.h"

namespace zelkplay {

// Owns one open display buffer from Open until the destructor closes it. Objects are made only by
// Open, and only around a buffer that did open, so the methods use b_ without a null check.
class BufferDisplay final : public Display {
 public:
  // Null when the buffer cannot be opened; *error is then the buffer's error text.
  static std::unique_ptr<BufferDisplay> Open(DisplayWindow window, uint32_t width, uint32_t height,
                                             uint32_t styleWord, std::string* error);
  ~BufferDisplay() override { DisplayBufferClose(b_); }

  uint32_t ConvertFlags() override { return b_->flags; }
  uint32_t BufferFlags() override { return b_->flags; }
  bool Lock(PixelArea* area) override;
  void Unlock() override { DisplayBufferUnlock(b_); }
  // Without a rectangle list the count is passed as 0, whatever the caller gave, so a null pointer
  // never goes with a nonzero count.
  void Blit(const ZelkRect* rects, int32_t count) override {
    DisplayBufferBlit(b_, rects, rects ? static_cast<uint32_t>(count) : 0);
  }
  void SetScale(uint32_t width, uint32_t height) override {
    DisplayBufferSetScale(b_, width, height);
  }
  void SetOffset(int32_t x, int32_t y) override { DisplayBufferSetOffset(b_, y, x); }
  // The size and depth are those of the screen, not of the buffer; SummaryText prints them as the
  // video mode.
  DisplayDescription Describe() override {
    return {DisplayBufferStyleName(b_), b_->screenWidth, b_->screenHeight, b_->screenBits};
  }

 private:
  explicit BufferDisplay(ZelkDisplayBuffer* b) : b_(b) {}
  ZelkDisplayBuffer* b_;
};

}  // namespace zelkplay

#endif
