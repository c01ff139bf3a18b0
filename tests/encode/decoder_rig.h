// Decoding video parts made by the frame encoder through the library's frame decoder, keeping
// the decoder's pictures for comparison with the encoder's reconstruction.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/nuvmem.h"
#include "sdk/decode/video/decodeflags.h"
#include "sdk/decode/video/framebuffers.h"
#include "sdk/decode/video/videoframe.h"
#include "sdk/encode/video/enc/frameencoder.h"

namespace zelk::test {

class DecoderRig {
 public:
  DecoderRig(const enc::VideoFormat& f, uint32_t frameCount) : format_(f) {
    uint32_t used = 0;
    block_ = AllocateFrameBuffers(&fb_, f.width, f.height, frameCount, f.alpha, &used);
    sizes_ = ComputeBundleSizes((f.width + 15) & ~15u);
  }
  ~DecoderRig() { NuvFree(block_); }
  DecoderRig(const DecoderRig&) = delete;
  DecoderRig& operator=(const DecoderRig&) = delete;

  // Decodes one video part and hands the picture over as the player would.
  void Decode(const std::vector<uint8_t>& video) {
    uint32_t flags = 0x100;
    if (format_.alpha) flags |= kDecodeAlphaPlane;
    if (format_.grey) flags |= kDecodeSkipChroma;
    if (format_.version != 'i') flags |= kDecodeOldLayout;
    uint32_t movieFlags = (format_.alpha ? 0x100000u : 0) | (format_.grey ? 0x20000u : 0);
    // An exact-size copy, so that any read past the part shows under the sanitizers.
    std::vector<uint8_t> exact(video);
    ZelkDecodeVideoFrame(sizes_, *fb_, nullptr, 0, exact.data(), exact.data() + exact.size(), flags,
                         movieFlags);
    if (fb_->sets[fb_->current ^ 1].planes[kPlaneLuma].pixels) fb_->current ^= 1;
  }

  // PSNR of the decoder's luma against a w x h source (pitch w).
  double LumaPsnr(const uint8_t* source, uint32_t w, uint32_t h) const {
    const PlaneBuffer& b = fb_->sets[fb_->current].planes[kPlaneLuma];
    uint64_t sse = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const int d = int(b.pixels[size_t{y} * b.pitch + x]) - int(source[size_t{y} * w + x]);
        sse += uint64_t(d * d);
      }
    return sse ? 10 * std::log10(255.0 * 255 * w * h / double(sse)) : 99;
  }

  // True when the decoder's plane equals the encoder's reconstruction.
  bool Matches(const enc::FrameEncoder& e, PlaneIndex i) const {
    const PlaneBuffer& b = fb_->sets[fb_->current].planes[i];
    const std::vector<uint8_t>& r = e.Reconstruction(i);
    const uint32_t w = e.PlaneWidth(i), h = e.PlaneHeight(i);
    for (uint32_t y = 0; y < h; ++y)
      if (std::memcmp(b.pixels + size_t{y} * b.pitch, r.data() + size_t{y} * w, w) != 0)
        return false;
    return true;
  }

 private:
  enc::VideoFormat format_;
  FrameBuffers* fb_ = nullptr;
  void* block_ = nullptr;
  BundleSizes sizes_{};
};

}  // namespace zelk::test
