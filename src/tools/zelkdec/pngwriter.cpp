#include "pngwriter.h"

#include <png.h>

#include <vector>

#include "pngframes.h"

namespace zelkdec {

bool WritePng(const std::string& path, const uint8_t* xrgb, uint32_t width, uint32_t height,
              std::string* error) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (uint32_t y = 0; y < height; ++y)
    XrgbRowToRgb(xrgb + size_t(y) * width * 4, width, rgb.data() + size_t(y) * width * 3);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) return true;
  *error = "cannot write " + path + ": " + image.message;
  png_image_free(&image);
  return false;
}

}  // namespace zelkdec
