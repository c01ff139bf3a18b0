// A picture movie opened from memory, played through the async decode threads, with a digest of
// the visible picture of every finished frame.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode/frame/doframe_movies.h"
#include "sdk/decode/zelkmovie.h"
#include "zelk/zelk.h"

namespace zelk::test {

// Threads 0 and 1 serve every test; starting them twice is refused and harmless.
inline void StartDecodeThreads() {
  ZelkStartAsyncThread(0);
  ZelkStartAsyncThread(1);
}

// FNV-1a over the visible part of the current picture's planes.
inline uint64_t PictureDigest(const ZelkMovie* m) {
  const FrameBuffers& fb = *m->frameBuffers;
  const PlaneSet& set = fb.sets[fb.current];
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p = 0; p < 4; ++p) {
    const PlaneBuffer& plane = set.planes[p];
    if (!plane.pixels) continue;
    const bool chroma = p == kPlaneChroma1 || p == kPlaneChroma2;
    const uint32_t w = chroma ? (m->fileWidth + 1) / 2 : m->fileWidth;
    const uint32_t rows = chroma ? (m->fileHeight + 1) / 2 : m->fileHeight;
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < w; ++x)
        h = (h ^ plane.pixels[y * plane.pitch + x]) * 1099511628211ull;
  }
  return h;
}

class OpenPicture {
 public:
  explicit OpenPicture(const PictureMovieRecipe& r, uint32_t flags = 0)
      : bytes_(MakePictureMovie(r)),
        handle_(ZelkOpenMovie(bytes_.data(), flags | ZELK_OPEN_FROM_MEMORY)) {}
  ~OpenPicture() { ZelkCloseMovie(handle_); }
  OpenPicture(const OpenPicture&) = delete;
  OpenPicture& operator=(const OpenPicture&) = delete;

  HZELK handle() const { return handle_; }
  ZelkMovie* movie() const { return MovieOf(handle_); }

 private:
  std::vector<uint8_t> bytes_;
  HZELK handle_;
};

// Decodes every frame once on the threads given and returns the pictures' digests.
inline std::vector<uint64_t> PlayDigests(HZELK h, uint32_t threadA, uint32_t threadB) {
  std::vector<uint64_t> digests;
  for (uint32_t k = 0; k < h->frameCount; ++k) {
    EXPECT_EQ(ZelkDecodeFrameAsync(h, threadA, threadB), 1) << ZelkGetError();
    ZelkDecodeFrameWait(h);
    digests.push_back(PictureDigest(MovieOf(h)));
    ZelkAdvanceFrame(h);
  }
  return digests;
}

}  // namespace zelk::test
