/*
 * Repacks Argb32 pixels into RGB or RGBA rows and has libpng write them to a file. WritePng owns
 * the buffers and the FILE, while Encode owns the libpng structures. A libpng error travels from
 * OnError by long jump back into Encode, which returns false with the text left in PngError.
 */
#include "pngwriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "outputsafety.h"
#include "pngframes.h"
#include "toolinfo.h"

namespace zelkdec {
namespace {

constexpr int kFastLevel = 1;  // zlib's fastest level that still compresses

struct PngError {
  std::string text;
};

// libpng requires that an error handler does not return. The message is copied first, because the
// jump abandons the calls in between.
void OnError(png_structp png, png_const_charp message) {
  static_cast<PngError*>(png_get_error_ptr(png))->text = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The libpng part, kept free of objects with destructors because of its long jump.
bool Encode(FILE* f, const std::vector<png_bytep>& rows, uint32_t width, uint32_t height,
            bool withAlpha, PngError* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A failed allocation and a later long jump both end here. The destroy call accepts a null info,
  // so one cleanup serves both.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, kFastLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* argb, uint32_t width, uint32_t height,
              bool withAlpha, std::string* error) {
  const uint32_t channels = withAlpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t(width) * height * channels);
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + size_t(y) * width * channels;
    ArgbRowToBytes(argb + size_t(y) * width * 4, width, withAlpha, row);
    rows[y] = row;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = path + ": " + zelktool::SystemReason();
    return false;
  }
  PngError failure;
  // For an empty picture the short circuit skips Encode, and the message below names that cause.
  const bool encoded = width && height && Encode(f, rows, width, height, withAlpha, &failure);
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  // Taken before fclose and the removal, either of which may change the system's error.
  const std::string reason = zelktool::SystemReason();
  // Closed whatever happened before, so that no path leaks the stream and the removal comes after
  // the close.
  const bool closed = std::fclose(f) == 0;
  if (encoded && flushed && closed) return true;
  *error = path + ": " +
           (!width || !height       ? std::string("a PNG file cannot hold a picture of no pixels")
            : !failure.text.empty() ? failure.text
                                    : reason);
  if (zelktool::RemoveIfRegular(path)) *error += "; removed it";
  return false;
}

}  // namespace zelkdec
