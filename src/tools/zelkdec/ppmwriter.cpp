/*
 * Writes a P6 header and then the picture row by row, dropping the fourth byte of each pixel.
 */
#include "ppmwriter.h"

#include <cstdio>
#include <vector>

#include "pngframes.h"

namespace zelkdec {

bool WritePpm(const std::string& path, const uint8_t* xrgb, uint32_t width, uint32_t height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%u %u\n255\n", width, height);
  std::vector<uint8_t> row(size_t(width) * 3);
  for (uint32_t y = 0; y < height; ++y) {
    ArgbRowToBytes(xrgb + size_t(y) * width * 4, width, false, row.data());
    std::fwrite(row.data(), 1, row.size(), f);
  }
  // The stream's error flag is sticky, so this one test covers the unchecked writes above.
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  // fclose stands first so that it runs even when ok is false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace zelkdec
