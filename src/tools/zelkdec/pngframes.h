// Pictures of a movie as image files, one per frame: each frame converted by the library into
// Argb32 at the displayed size and written as PNG (RGBA when the movie has alpha) or PPM under a
// numbered name.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zelk/zelk.h"

namespace zelkdec {

enum class ImageKind { kPng, kPpm };

// True when pattern holds exactly one number field (%d, or %Nd / %0Nd with N up to 9) and
// otherwise only plain characters and %%.
bool ValidFramePattern(const std::string& pattern);
// The pattern with its number field filled with n and %% as %. The pattern must be valid.
std::string FrameFileName(const std::string& pattern, uint32_t n);

// The R, G, B (and with alpha A) bytes of width Argb32 pixels.
void ArgbRowToBytes(const uint8_t* argb, uint32_t width, bool withAlpha, uint8_t* out);

class ImageFrames {
 public:
  ImageFrames(ImageKind kind, std::string pattern) : kind_(kind), pattern_(std::move(pattern)) {}
  // Converts the movie's current picture and writes it as frame n. False with a message.
  bool Write(HZELK movie, uint32_t n, std::string* error);

 private:
  ImageKind kind_;
  std::string pattern_;
  // Kept from frame to frame: the conversion rewrites only the blocks the decode changed.
  std::vector<uint8_t> pixels_;
};

}  // namespace zelkdec
