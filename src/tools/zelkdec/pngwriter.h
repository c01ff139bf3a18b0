// PNG files from Xrgb32 pictures, through libpng.
#pragma once
#include <cstdint>
#include <string>

namespace zelkdec {

// Writes width x height Xrgb32 pixels (rows of width * 4 bytes) to path as 8-bit RGB. False
// with libpng's message in *error when the file could not be written.
bool WritePng(const std::string& path, const uint8_t* xrgb, uint32_t width, uint32_t height,
              std::string* error);

}  // namespace zelkdec
