// Binary PPM (P6) files from Xrgb32 pictures.
#pragma once
#include <cstdint>
#include <string>

namespace zelkdec {

// Writes width x height Xrgb32 pixels (rows of width * 4 bytes) to path. False when the file
// could not be written.
bool WritePpm(const std::string& path, const uint8_t* xrgb, uint32_t width, uint32_t height);

}  // namespace zelkdec
