/*
 * Works out the geometry of a movie's picture store and the sizes of its bundle value buffers.
 * AllocateFrameBuffers has DescribeFrameBuffers fill a descriptor on the stack, queues one
 * allocation per wanted plane, then obtains descriptor and planes as a single block.
 */
#include "sdk/decode/video/framebuffers.h"

#include <cstring>

#include "sdk/popmal.h"

namespace zelk {

BundleSizes ComputeBundleSizes(uint32_t displayedWidth) {
  const uint32_t w = (displayedWidth + 15) & ~15u;
  const uint32_t bw = w / 8;
  BundleSizes s{};
  // This is bw + 512 rounded up to 16: a width of 632 gives w = 640, bw = 80 and 592 bytes.
  s.bytes[kBundleBlockTypes] = (bw + 527) & ~15u;
  s.bytes[kBundleSubBlockTypes] = (w / 16 + 527) & ~15u;
  s.bytes[kBundleColours] = 64 * bw + 576;
  s.bytes[kBundlePatterns] = ((8 * bw + 527) & ~15u) | 8;
  s.bytes[kBundleXOffsets] = (bw + 527) & ~15u;
  s.bytes[kBundleYOffsets] = (bw + 527) & ~15u;
  s.bytes[kBundleDcIntra] = (2 * bw + 1039) & ~15u;
  s.bytes[kBundleDcInter] = (2 * bw + 1039) & ~15u;
  s.bytes[kBundleRuns] = 48 * bw + 576;
  return s;
}

void DescribeFrameBuffers(FrameBuffers* fb, uint32_t fileWidth, uint32_t fileHeight,
                          uint32_t frameCount, bool withAlpha) {
  // Clearing first leaves current at set 0 and keeps unwanted planes at null pixels and zero
  // pitch.
  std::memset(fb, 0, sizeof(*fb));
  fb->bufferCount = frameCount == 1 ? 1 : 2;
  fb->lumaWidth = (fileWidth + 7) & ~7u;
  fb->lumaHeight = (fileHeight + 7) & ~7u;
  // Halving rounds up before the rounding to whole blocks, so a width of 17 gives 9, then 16.
  fb->chromaWidth = (((fileWidth + 1) >> 1) + 7) & ~7u;
  fb->chromaHeight = (((fileHeight + 1) >> 1) + 7) & ~7u;
  for (uint32_t s = 0; s < fb->bufferCount; ++s) {
    PlaneBuffer* p = fb->sets[s].planes;
    p[kPlaneLuma].allocate = p[kPlaneChroma1].allocate = p[kPlaneChroma2].allocate = 1;
    p[kPlaneAlpha].allocate = withAlpha ? 1 : 0;
  }
}

void* AllocateFrameBuffers(FrameBuffers** out, uint32_t fileWidth, uint32_t fileHeight,
                           uint32_t frameCount, bool withAlpha, uint32_t* memoryUsed) {
  FrameBuffers desc;
  DescribeFrameBuffers(&desc, fileWidth, fileHeight, frameCount, withAlpha);
  // Chroma rows are padded to 16 bytes, so pitch can exceed width: 40 becomes 48. Luma and alpha
  // use the width itself.
  const uint32_t chromaPitch = (desc.chromaWidth + 15) & ~15u;
  const uint32_t lumaBytes = desc.lumaWidth * desc.lumaHeight;
  const uint32_t chromaBytes = chromaPitch * desc.chromaHeight;

  PopAllocList list{};
  for (uint32_t s = 0; s < desc.bufferCount; ++s) {
    PlaneBuffer* p = desc.sets[s].planes;
    for (uint32_t i = 0; i < 4; ++i) {
      if (!p[i].allocate) continue;
      const bool chroma = i == kPlaneChroma1 || i == kPlaneChroma2;
      p[i].pitch = chroma ? chromaPitch : desc.lumaWidth;
      // The list keeps the address of each pixels slot, so desc must stay in place until the
      // allocation is done.
      PopAllocPush(&list, chroma ? chromaBytes : lumaBytes, &p[i].pixels);
    }
  }
  auto* fb = static_cast<FrameBuffers*>(
      PopAllocAccount(memoryUsed, sizeof(FrameBuffers), &list, __FILE__, __LINE__));
  // On failure *out is left untouched.
  if (!fb) return nullptr;
  // The slots were filled inside the stack descriptor; hand the finished copy out.
  std::memcpy(fb, &desc, sizeof(desc));
  *out = fb;
  return fb;
}

}  // namespace zelk
