// Coding whole frames: the planes of each picture in the movie's layout, key and predicted
// frames, and the pictures the decoder will hold after each frame.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/encode/video/enc/planeencoder.h"

namespace zelk::enc {

enum class Preset { kFast, kMedium, kSlow };

struct VideoFormat {
  uint32_t width = 0, height = 0;  // the picture as stored
  bool alpha = false;
  bool grey = false;
  char version = 'i';
  uint32_t displayedWidth = 0;  // after the scaling mode; 0 = width
};

// One picture at the stored size: luma and alpha width x height, chroma (U = Cb, V = Cr) half of
// that, rounded up. Alpha only for formats with alpha; chroma not read for grey movies.
struct SourcePicture {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  const uint8_t* a;
  uint32_t yPitch, uvPitch, aPitch;
};

struct FrameSettings {
  double lambda = 16;
  uint32_t quantMin = 0, quantMax = 15;
  Preset preset = Preset::kMedium;
  // Threads that decide each plane's blocks, row by row (each row a column behind the one
  // above); the bytes are the same for every count.
  uint32_t threads = 1;
};

// Squared error of one plane's visible pixels, and how many there are.
struct PlaneError {
  uint64_t sse = 0;
  uint64_t pixels = 0;
};

class FrameEncoder {
 public:
  explicit FrameEncoder(const VideoFormat& format);

  // Codes the next frame; a key frame when `key`. Returns the video part of its packet.
  const std::vector<uint8_t>& Encode(const SourcePicture& picture, bool key,
                                     const FrameSettings& settings);

  // Takes the last frame back, so that the same picture can be coded again (with other settings).
  void Rewind();

  // The size of the cheapest video part: every block of every plane kept from the picture
  // before.
  uint64_t SkipFrameBytes() const;

  // Whether the picture differs so much from the previous one that a key frame pays.
  bool IsSceneCut(const SourcePicture& picture) const;

  // The planes the decoder holds after the last frame, at the rounded plane sizes (pitch =
  // width); index by PlaneIndex.
  const std::vector<uint8_t>& Reconstruction(PlaneIndex plane) const {
    return planes_[plane].recon;
  }
  uint32_t PlaneWidth(PlaneIndex plane) const { return planes_[plane].width; }
  uint32_t PlaneHeight(PlaneIndex plane) const { return planes_[plane].height; }

  // Errors of the last frame: Y, U, V, alpha.
  const std::array<PlaneError, 4>& LastErrors() const { return errors_; }
  // False when the decoder's own reading of a plane ever differed from the reconstruction.
  bool ReconstructionMatches() const { return matches_; }

 private:
  struct Plane {
    uint32_t width = 0, height = 0;  // multiples of 8
    std::vector<uint8_t> source;     // the picture, edges repeated out to the plane size
    std::vector<uint8_t> recon;      // what the decoder holds after this frame
    std::vector<uint8_t> previous;   // ... and before it
    VideoBitWriter bits;
  };
  void LoadSource(Plane& p, const uint8_t* pixels, uint32_t pitch, uint32_t w, uint32_t h);
  void EncodePlane(Plane& p, bool key, const PlaneSettings& s);
  // The decoder's reading of the plane: checks it against the reconstruction and returns the
  // plane's length as the decoder steps over it (whole words, at least the bits written).
  size_t DecodedLength(Plane& p, const std::vector<uint8_t>& bytes);
  // Codes the planes, each on `threads` threads.
  void EncodePlanes(const std::vector<PlaneIndex>& order, bool key, const PlaneSettings& s,
                    uint32_t threads);
  void AppendPlane(Plane& p, bool lengthWord);

  VideoFormat format_;
  std::array<Plane, 4> planes_;  // by PlaneIndex
  std::array<PlaneError, 4> errors_{};
  std::array<PlaneEncoder, 4> encoders_;  // by PlaneIndex: each learns its own plane
  std::unique_ptr<WorkerPool> workers_;   // null for one thread
  std::vector<uint8_t> packet_;
  std::vector<uint8_t> decoded_;
  std::vector<std::unique_ptr<uint64_t[]>> bundleStorage_;
  uint8_t* bundleBuffers_[kBundleCount] = {};
  BundleSizes bundleSizes_{};
  bool hasPrevious_ = false;
  bool hadPrevious_ = false;  // before the last frame
  bool matches_ = true;
};

}  // namespace zelk::enc
