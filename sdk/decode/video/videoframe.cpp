#include "sdk/decode/video/videoframe.h"

#include <algorithm>
#include <cstring>

#include "platform/nuvmem.h"
#include "sdk/decode/video/bitreader.h"
#include "sdk/decode/video/plane.h"

namespace zelk {
namespace {

// The nine bundle value buffers of one decode. They live per thread and only grow, so a frame
// decode allocates nothing once the thread has decoded its first frame, two threads decoding
// planes of the same frame never share them, and their size needs no bound fixed at build time.
// They come from the library's allocator, so that running out of memory is an answer, not an
// exception on a worker thread.
class BundleScratch {
 public:
  ~BundleScratch() { NuvFree(storage_); }

  // Sizes each buffer to at least `sizes` and to what a plane `width` wide needs, so that no
  // reader of the buffers can leave them even when the movie's sizes were computed for a
  // narrower picture. False when the buffers could not grow; they are then as they were.
  bool Prepare(const BundleSizes& sizes, uint32_t width) {
    const BundleSizes needed = ComputeBundleSizes(width);
    size_t offsets[kBundleCount];
    uint64_t total = 0;
    for (uint32_t i = 0; i < kBundleCount; ++i) {
      offsets[i] = static_cast<size_t>(total);
      total += (uint64_t{std::max(sizes.bytes[i], needed.bytes[i])} + 15) & ~uint64_t{15};
    }
    if (total > capacity_) {
      // NuvAlloc blocks are 32-byte aligned, more than the buffers need.
      if (total >= 0xFFFFFFFFu) return false;
      auto* grown = static_cast<uint8_t*>(NUV_ALLOC(static_cast<uint32_t>(total)));
      if (!grown) return false;
      NuvFree(storage_);
      storage_ = grown;
      capacity_ = total;
    }
    used_ = static_cast<size_t>(total);
    for (uint32_t i = 0; i < kBundleCount; ++i) buffers_[i] = storage_ + offsets[i];
    return true;
  }

  // Nothing survives from one plane to the next: values that a damaged stream leaves unwritten
  // read as zero rather than as another plane's.
  uint8_t* const* ForPlane() {
    std::memset(buffers_[0], 0, used_);
    return buffers_;
  }

 private:
  uint8_t* storage_ = nullptr;
  uint64_t capacity_ = 0;
  size_t used_ = 0;
  uint8_t* buffers_[kBundleCount] = {};
};

thread_local BundleScratch tScratch;

uint32_t WordAt(const uint8_t* bytes, size_t size, size_t offset) {
  VideoBitReader r;
  r.Start(bytes, size, 0);
  return r.FetchAt(offset);
}

}  // namespace

uint32_t ZelkDecodeVideoFrame(const BundleSizes& sizes, const FrameBuffers& fb, uint8_t* changeMap,
                              uint32_t mapRowStride, const uint8_t* videoStart,
                              const uint8_t* videoEnd, uint32_t decodeFlags, uint32_t movieFlags) {
  const uint32_t prevSet = fb.current & 1;
  const uint32_t destSet = fb.sets[prevSet ^ 1].planes[kPlaneLuma].pixels ? prevSet ^ 1 : prevSet;
  const PlaneSet& prev = fb.sets[prevSet];
  const PlaneSet& dest = fb.sets[destSet];

  const size_t size = videoEnd > videoStart ? static_cast<size_t>(videoEnd - videoStart) : 0;
  const size_t dataEnd = size + 4;
  const bool oldLayout = (decodeFlags & kDecodeOldLayout) != 0;

  uint8_t scratchMark = 0;
  ChangeMarks marks =
      changeMap ? ChangeMarks{changeMap, mapRowStride, 1} : ChangeMarks{&scratchMark, 0, 0};
  if (!tScratch.Prepare(sizes, fb.lumaWidth)) return kVideoOutOfMemory;

  uint32_t minUnchanged = 0xFFFFFFFFu;
  bool decodedAny = false;
  auto decode = [&](uint32_t plane, size_t start, uint32_t width, uint32_t height,
                    uint32_t countScale) {
    const PlaneData data{videoStart, size, start, dataEnd};
    uint32_t unchanged = 0;
    const size_t end = ZelkDecodePlane(data, prev.planes[plane].pixels, dest.planes[plane].pixels,
                                       width, height, prev.planes[plane].pitch, marks,
                                       tScratch.ForPlane(), decodeFlags, &unchanged);
    minUnchanged = std::min(minUnchanged, countScale * unchanged);
    decodedAny = true;
    return end;
  };

  size_t p = 0;
  bool stop = false;
  if (movieFlags & kMovieHasAlpha) {
    // A movie opened without alpha has no alpha planes to decode into.
    if ((decodeFlags & kDecodeAlphaPlane) && prev.planes[kPlaneAlpha].pixels &&
        dest.planes[kPlaneAlpha].pixels)
      decode(kPlaneAlpha, p + 4, fb.lumaWidth, fb.lumaHeight, 1);
    const size_t next = p + WordAt(videoStart, size, p);
    stop = next < p;
    p = next;
  }
  if (!stop && p < dataEnd) {
    size_t chromaStart = p;
    if (!(decodeFlags & kDecodeSkipLuma)) {
      const size_t lumaStart = oldLayout ? p : p + 4;
      const size_t lumaEnd = decode(kPlaneLuma, lumaStart, fb.lumaWidth, fb.lumaHeight, 1);
      if (oldLayout) chromaStart = lumaEnd;
    }
    if (!oldLayout) {
      chromaStart = p + WordAt(videoStart, size, p);
      if (chromaStart < p) chromaStart = dataEnd;  // wrapped: outside the data
    }
    if (!(decodeFlags & kDecodeSkipChroma) && chromaStart < dataEnd) {
      marks.step *= 2;
      const size_t second = decode(kPlaneChroma1, chromaStart, fb.chromaWidth, fb.chromaHeight, 4);
      if (second < dataEnd) decode(kPlaneChroma2, second, fb.chromaWidth, fb.chromaHeight, 4);
    }
  }

  const uint32_t blocks = (fb.lumaWidth * fb.lumaHeight) >> 6;
  if (blocks == 0) return 0;  // no picture area: nothing can have changed
  if (decodedAny && minUnchanged > blocks) return 0;
  return ((blocks - minUnchanged) * 100) / blocks;
}

}  // namespace zelk
