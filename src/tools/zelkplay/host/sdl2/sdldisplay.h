// The display buffer on SDL2: the movie is converted into a 32-bit picture in memory, the
// changed rectangles are copied into a streaming texture, and the host draws that texture at
// the picture's place and scale when a frame is complete.
#ifndef ZELKPLAY_HOST_SDL2_SDLDISPLAY_H
#define ZELKPLAY_HOST_SDL2_SDLDISPLAY_H

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "src/tools/zelkplay/core/host.h"

namespace zelkplay {

class SdlDisplay final : public Display {
 public:
  // Null when the texture cannot be made; *error says why.
  static std::unique_ptr<SdlDisplay> Open(SDL_Renderer* renderer, uint32_t width, uint32_t height,
                                          std::string* error);
  ~SdlDisplay() override;

  uint32_t ConvertFlags() override { return ZELK_XRGB32; }
  uint32_t BufferFlags() override { return 0; }
  bool Lock(PixelArea* area) override;
  void Unlock() override {}
  void Blit(const ZelkRect* rects, int32_t count) override;
  void SetScale(uint32_t width, uint32_t height) override;
  void SetOffset(int32_t x, int32_t y) override;
  DisplayDescription Describe() override { return description_; }

  // Where the picture goes in the window.
  SDL_Rect Destination() const { return {x_, y_, static_cast<int>(w_), static_cast<int>(h_)}; }
  SDL_Texture* Texture() const { return texture_; }

 private:
  SdlDisplay() = default;
  void DescribeNow();
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t width_ = 0, height_ = 0;  // the converted picture
  uint32_t w_ = 0, h_ = 0;           // its size on screen
  int32_t x_ = 0, y_ = 0;
  std::vector<uint32_t> pixels_;
  DisplayDescription description_;
};

}  // namespace zelkplay

#endif
