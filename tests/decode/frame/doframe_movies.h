// Movies with real pictures, made by our own writers: every frame paints its planes with fill,
// raw and skip blocks whose colours depend on the frame, so that a wrong plane, a missed frame
// or a frame decoded into the wrong set shows. Header-only: the benchmarks use it too.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/decode/zelkformat.h"
#include "sdk/encode/containerwriter.h"
#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/planewriter.h"
#include "sdk/encode/video/videopart.h"

namespace zelk::test {

struct PictureMovieRecipe {
  char version = 'i';
  uint32_t width = 64, height = 48;
  uint32_t frames = 6;
  uint32_t tracks = 0;    // tracks with ids 0, 1, ...; each frame carries a small part for each
  bool alpha = false;     // the frames carry an alpha plane
  bool grey = false;      // the file's grey flag
  uint32_t keyEvery = 3;  // frames 0, keyEvery, ... repaint every block
  uint32_t rawEvery = 0;  // 0: no raw blocks; n: every n-th block of a frame is raw
  // When given, track t's part of every frame; else a few filler bytes.
  std::vector<std::vector<uint8_t>> trackParts;
};

inline constexpr uint32_t kMovieAlphaFlag = 0x100000;
inline constexpr uint32_t kMovieGreyFlag = 0x20000;
inline constexpr uint32_t kTrackRate = 22050;

// The colour of block (bx, by) of plane `plane` in frame k.
inline uint8_t BlockColour(uint32_t plane, uint32_t k, uint32_t bx, uint32_t by) {
  return static_cast<uint8_t>(plane * 61 + k * 23 + bx * 9 + by * 5 + 16);
}

inline enc::VideoBitWriter PicturePlane(const PictureMovieRecipe& r, uint32_t plane, uint32_t k,
                                        uint32_t width, uint32_t height) {
  const bool key = r.keyEvery && k % r.keyEvery == 0;
  enc::PlaneWriter w(width, r.version != 'i');
  uint32_t block = 0;
  for (uint32_t by = 0; by < height / 8; ++by) {
    w.NextRow();
    for (uint32_t bx = 0; bx < width / 8; ++bx, ++block) {
      if (!key && (bx + by + k) % 3 == 0) {
        enc::WriteSkip(w);
      } else if (r.rawEvery && block % r.rawEvery == 0) {
        uint8_t pixels[64];
        for (uint32_t i = 0; i < 64; ++i) pixels[i] = uint8_t(BlockColour(plane, k, bx, by) + i);
        enc::WriteRaw(w, pixels);
      } else {
        enc::WriteFill(w, BlockColour(plane, k, bx, by));
      }
    }
  }
  return w.Finish();
}

inline enc::FrameSpec PictureFrame(const PictureMovieRecipe& r, uint32_t k) {
  const uint32_t lumaW = (r.width + 7) & ~7u, lumaH = (r.height + 7) & ~7u;
  const uint32_t chromaW = (((r.width + 1) >> 1) + 7) & ~7u;
  const uint32_t chromaH = (((r.height + 1) >> 1) + 7) & ~7u;
  const enc::VideoBitWriter luma = PicturePlane(r, 0, k, lumaW, lumaH);
  const enc::VideoBitWriter chroma1 = PicturePlane(r, 1, k, chromaW, chromaH);
  const enc::VideoBitWriter chroma2 = PicturePlane(r, 2, k, chromaW, chromaH);
  const enc::VideoBitWriter alpha = PicturePlane(r, 3, k, lumaW, lumaH);
  enc::VideoPlanes planes;
  planes.alpha = r.alpha ? &alpha : nullptr;
  planes.luma = &luma;
  planes.chroma1 = &chroma1;
  planes.chroma2 = &chroma2;
  enc::FrameSpec f;
  f.key = r.keyEvery && k % r.keyEvery == 0;
  for (uint32_t t = 0; t < r.tracks; ++t)
    f.audio.push_back(t < r.trackParts.size() ? r.trackParts[t]
                                              : std::vector<uint8_t>(5 + t, uint8_t(k)));
  f.video = enc::AssembleVideoPart(planes, r.version != 'i');
  return f;
}

inline std::vector<uint8_t> MakePictureMovie(const PictureMovieRecipe& r) {
  enc::MovieSpec layout;
  layout.version = r.version;
  layout.width = r.width;
  layout.height = r.height;
  layout.flags = (r.alpha ? kMovieAlphaFlag : 0) | (r.grey ? kMovieGreyFlag : 0);
  // 22050 Hz mono 16-bit tracks of the first transform variant, which a sound back end can play.
  for (uint32_t t = 0; t < r.tracks; ++t)
    layout.tracks.push_back({4096, kTrackRate | kTrack16Bit | kTrackVariant0, t});
  enc::ContainerWriter writer(layout);
  for (uint32_t k = 0; k < r.frames; ++k) writer.AddFrame(PictureFrame(r, k));
  return writer.Finish();
}

}  // namespace zelk::test
