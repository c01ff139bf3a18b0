// PNG files from Argb32 pictures, through libpng, at a fast compression level: decoding a movie
// to pictures should not wait on the compressor.
#pragma once
#include <cstdint>
#include <string>

namespace zelkdec {

// Writes width x height Argb32 pixels (rows of width * 4 bytes) to path as 8-bit RGB, or RGBA
// when withAlpha. False with the reason in *error when the file could not be written (the
// partial file is then removed).
bool WritePng(const std::string& path, const uint8_t* argb, uint32_t width, uint32_t height,
              bool withAlpha, std::string* error);

}  // namespace zelkdec
