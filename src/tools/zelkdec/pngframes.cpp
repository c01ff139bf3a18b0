#include "pngframes.h"

#include <cstdio>

#include "outputsafety.h"
#include "pngwriter.h"
#include "ppmwriter.h"
#include "toolinfo.h"

namespace zelkdec {
namespace {

// Where the number field of a pattern starts and ends; npos when there is not exactly one or
// another % field appears.
struct Field {
  size_t start = std::string::npos, end = 0;
  int width = 0;
  bool zeros = false;
};

Field FindField(const std::string& p) {
  Field found;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '%') continue;
    if (i + 1 < p.size() && p[i + 1] == '%') {
      ++i;
      continue;
    }
    Field f;
    size_t j = i + 1;
    if (j < p.size() && p[j] == '0') f.zeros = true, ++j;
    if (j < p.size() && p[j] >= '1' && p[j] <= '9') f.width = p[j++] - '0';
    if (j >= p.size() || p[j] != 'd' || found.start != std::string::npos) return Field{};
    f.start = i;
    f.end = j + 1;
    found = f;
    i = j;
  }
  return found;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
  }
  return out;
}

}  // namespace

bool ValidFramePattern(const std::string& pattern) {
  return FindField(pattern).start != std::string::npos;
}

std::string FrameFileName(const std::string& pattern, uint32_t n) {
  const Field f = FindField(pattern);
  char number[16];
  std::snprintf(number, sizeof number, f.zeros ? "%0*u" : "%*u", f.width, n);
  return Unescape(pattern.substr(0, f.start)) + number + Unescape(pattern.substr(f.end));
}

void ArgbRowToBytes(const uint8_t* argb, uint32_t width, bool withAlpha, uint8_t* out) {
  // Argb32 read as a little-endian word has blue in the lowest byte and alpha in the highest.
  for (uint32_t x = 0; x < width; ++x, argb += 4) {
    *out++ = argb[2];
    *out++ = argb[1];
    *out++ = argb[0];
    if (withAlpha) *out++ = argb[3];
  }
}

bool ImageFrames::Write(HZELK movie, uint32_t n, std::string* error) {
  const uint32_t w = movie->width, h = movie->height;
  pixels_.resize(size_t(w) * h * 4);
  // Every frame is wanted, late or not. Only a movie decoded with its alpha plane gets RGBA.
  const bool alpha = kind_ == ImageKind::kPng && (movie->openFlags & ZELK_OPEN_ALPHA);
  ZelkConvertFrame(movie, pixels_.data(), int32_t(w * 4), h, w, h,
                   (alpha ? ZELK_ARGB32 : ZELK_XRGB32) | ZELK_CONVERT_NEVER_SKIP);
  const std::string path = FrameFileName(pattern_, n);
  if (kind_ == ImageKind::kPng) return WritePng(path, pixels_.data(), w, h, alpha, error);
  if (WritePpm(path, pixels_.data(), w, h)) return true;
  *error = path + ": " + zelktool::SystemReason();
  if (zelktool::RemoveIfRegular(path)) *error += "; removed it";
  return false;
}

}  // namespace zelkdec
