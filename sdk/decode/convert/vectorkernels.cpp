#include "sdk/decode/convert/vectorkernels.h"

#include <initializer_list>

#include "sdk/decode/convert/avx2blocks.h"
#include "sdk/decode/convert/packedyuv.h"
#include "sdk/decode/convert/sse2blocks.h"
#include "sdk/decode/convert/vectorrgb.h"

namespace zelk {
namespace {

// Blocks computed lane by lane: the reference for the SIMD forms and the form for processors
// without them.
struct PortableBlocks {
  template <typename Pixel, bool kAlpha>
  static void Rgb(const ConvertState& s, uint32_t x, uint8_t* dest, const uint8_t* luma,
                  const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                  uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    VectorRgbPixels<Pixel, kAlpha>::Run(p, s, x, blocks * 8);
  }
  template <bool kUyvy>
  static void Yuv(uint32_t x, uint8_t* dest, const uint8_t* luma, const uint8_t* chromaV,
                  const uint8_t* chromaU, const uint8_t* alpha, uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    PackedYuvPixels<kUyvy>::Run(p, x, blocks * 8);
  }
};

template <typename Pixel, bool kAlpha, class Blocks>
uint32_t VectorRgbKernel(ConvertCursor* c, uint32_t count, uint32_t x) {
  RowPointers p(c);
  const ConvertState& s = *c->state;
  const uint32_t left = VectorGroups(
      count, x,
      [&](uint32_t col, uint32_t n) { VectorRgbPixels<Pixel, kAlpha>::Run(p, s, col, n); },
      [&](uint32_t col, uint32_t blocks) {
        Blocks::template Rgb<Pixel, kAlpha>(s, col, p.dest, p.luma, p.chromaV, p.chromaU, p.alpha,
                                            blocks);
        p.Advance(8 * blocks, sizeof(Pixel));
      });
  p.StoreTo(c);
  return left;
}

template <bool kUyvy, class Blocks>
uint32_t VectorYuvKernel(ConvertCursor* c, uint32_t count, uint32_t x) {
  RowPointers p(c);
  const uint32_t left = VectorGroups(
      count, x, [&](uint32_t col, uint32_t n) { PackedYuvPixels<kUyvy>::Run(p, col, n); },
      [&](uint32_t col, uint32_t blocks) {
        Blocks::template Yuv<kUyvy>(col, p.dest, p.luma, p.chromaV, p.chromaU, p.alpha, blocks);
        p.Advance(8 * blocks, 2);
      });
  p.StoreTo(c);
  return left;
}

template <class Blocks>
RowKernel RgbKernelOf(uint32_t pixelBytes, bool withAlpha) {
  switch (pixelBytes) {
    case 4:
      return withAlpha ? VectorRgbKernel<uint32_t, true, Blocks>
                       : VectorRgbKernel<uint32_t, false, Blocks>;
    case 2:
      return withAlpha ? VectorRgbKernel<uint16_t, true, Blocks>
                       : VectorRgbKernel<uint16_t, false, Blocks>;
    default:
      return VectorRgbKernel<uint8_t, false, Blocks>;
  }
}

template <class Blocks>
RowKernel YuvKernelOf(bool uyvy) {
  return uyvy ? VectorYuvKernel<true, Blocks> : VectorYuvKernel<false, Blocks>;
}

}  // namespace

bool VectorFormAvailable(VectorForm form) {
  switch (form) {
    case VectorForm::kPortable:
      return true;
    case VectorForm::kSse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case VectorForm::kAvx2:
#if defined(ZELK_HAVE_AVX2_BLOCKS)
      return ProcessorHasAvx2();
#else
      return false;
#endif
  }
  return false;
}

VectorForm BestVectorForm() {
  for (VectorForm f : {VectorForm::kAvx2, VectorForm::kSse2}) {
    if (VectorFormAvailable(f)) return f;
  }
  return VectorForm::kPortable;
}

RowKernel VectorRgbKernelFor(VectorForm form, uint32_t pixelBytes, bool withAlpha) {
  switch (form) {
#if defined(ZELK_HAVE_AVX2_BLOCKS)
    case VectorForm::kAvx2:
      return RgbKernelOf<Avx2Blocks>(pixelBytes, withAlpha);
#endif
#if defined(__SSE2__)
    case VectorForm::kSse2:
      return RgbKernelOf<Sse2Blocks>(pixelBytes, withAlpha);
#endif
    default:
      return RgbKernelOf<PortableBlocks>(pixelBytes, withAlpha);
  }
}

RowKernel VectorYuvKernelFor(VectorForm form, bool uyvy) {
  switch (form) {
#if defined(ZELK_HAVE_AVX2_BLOCKS)
    case VectorForm::kAvx2:
      return YuvKernelOf<Avx2Blocks>(uyvy);
#endif
#if defined(__SSE2__)
    case VectorForm::kSse2:
      return YuvKernelOf<Sse2Blocks>(uyvy);
#endif
    default:
      return YuvKernelOf<PortableBlocks>(uyvy);
  }
}

}  // namespace zelk
