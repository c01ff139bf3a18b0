/*
 * Keeps the movie picture in pixels_ and mirrors it in an SDL streaming texture. The caller writes
 * through the memory that Lock gives out, then Blit uploads the changed rectangles. Nothing is
 * drawn here: SetScale and SetOffset only store numbers, which Destination hands to the host along
 * with Texture. Open comes first, since it makes the texture and buffer the other calls use.
 */
#include "src/tools/zelkplay/host/sdl2/sdldisplay.h"

namespace zelkplay {

std::unique_ptr<SdlDisplay> SdlDisplay::Open(SDL_Renderer* renderer, uint32_t width,
                                             uint32_t height, std::string* error) {
  // The limit also keeps the byte pitch small: 16384 * 4 = 65536 fits an int.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    *error = "The display buffer cannot hold a picture of this size.";
    return nullptr;
  }
  std::unique_ptr<SdlDisplay> d(new SdlDisplay);
  d->renderer_ = renderer;
  d->texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  static_cast<int>(width), static_cast<int>(height));
  if (!d->texture_) {
    *error = std::string("Could not create the display buffer: ") + SDL_GetError();
    return nullptr;
  }
  d->width_ = d->w_ = width;
  d->height_ = d->h_ = height;
  d->pixels_.assign(size_t{width} * height, 0);
  d->DescribeNow();
  return d;
}

SdlDisplay::~SdlDisplay() {
  if (texture_) SDL_DestroyTexture(texture_);
}

bool SdlDisplay::Lock(PixelArea* area) {
  area->memory = pixels_.data();
  area->pitch = static_cast<int32_t>(width_ * 4);
  area->height = height_;
  return true;
}

void SdlDisplay::Blit(const ZelkRect* rects, int32_t count) {
  int pitch = static_cast<int>(width_ * 4);
  if (!rects) {
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), pitch);
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const ZelkRect& r = rects[i];
    // A rectangle not wholly inside the picture is skipped, not clipped: at picture width 640, x
    // 600 with width 50 ends at 650.
    if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || uint32_t(r.x + r.width) > width_ ||
        uint32_t(r.y + r.height) > height_)
      continue;
    SDL_Rect area{r.x, r.y, r.width, r.height};
    // The pitch stays that of the whole picture, as the next row lies a full picture width further
    // on: at width 640, (10, 2) starts at pixel 1290.
    SDL_UpdateTexture(texture_, &area, pixels_.data() + size_t(r.y) * width_ + size_t(r.x), pitch);
  }
}

void SdlDisplay::SetScale(uint32_t width, uint32_t height) {
  w_ = width;
  h_ = height;
}

void SdlDisplay::SetOffset(int32_t x, int32_t y) {
  x_ = x;
  y_ = y;
}

// Taken at the open: the summary asks after the window (and its renderer) is gone.
void SdlDisplay::DescribeNow() {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  description_.styleName = std::string("SDL2 texture (") + (info.name ? info.name : "?") + ")";
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    description_.width = static_cast<uint32_t>(mode.w);
    description_.height = static_cast<uint32_t>(mode.h);
    description_.bits = SDL_BITSPERPIXEL(mode.format);
  }
}

}  // namespace zelkplay
