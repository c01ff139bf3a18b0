/*
 * Builds the vector variant's kernels and picks them by instruction set, pixel size and alpha. A
 * selector maps the form to a block class, which is combined with a work type (VectorRgb or
 * VectorYuv) and an entry compiled for the matching target. At run time the entry goes through
 * ConvertRow or ConvertRuns into Convert, where VectorGroups sends short stretches to the
 * per-pixel code and whole blocks of 8 to the block class. Both paths advance the same
 * RowPointers, so they can alternate within a row.
 */
#include "sdk/decode/convert/vectorkernels.h"

#include <initializer_list>
#include <type_traits>

#include "platform/nuvcpu.h"
#include "sdk/decode/convert/avx2blocks.h"
#include "sdk/decode/convert/avx512blocks.h"
#include "sdk/decode/convert/packedyuv.h"
#include "sdk/decode/convert/sse2blocks.h"
#include "sdk/decode/convert/vectorrgb.h"

namespace zelk {
namespace {

// Blocks computed lane by lane: the reference for the SIMD forms and the form for processors
// without them.
struct PortableBlocks {
  struct Terms {
    // Held by reference, so a Terms object must not outlive the kernel call's state.
    const ConvertState& s;
    explicit Terms(const ConvertState& state) : s(state) {}
  };
  template <typename Pixel, bool kAlpha>
  static void Rgb(const Terms& t, uint32_t x, uint8_t* dest, const uint8_t* luma,
                  const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                  uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    VectorRgbPixels<Pixel, kAlpha>::Run(p, t.s, x, blocks * 8);
  }
  template <bool kUyvy>
  static void Yuv(const Terms&, uint32_t x, uint8_t* dest, const uint8_t* luma,
                  const uint8_t* chromaV, const uint8_t* chromaU, const uint8_t* alpha,
                  uint32_t blocks) {
    RowPointers p(dest, luma, chromaV, chromaU, alpha);
    PackedYuvPixels<kUyvy>::Run(p, x, blocks * 8);
  }
};

// One kernel call's work on pointers held in locals: count pixels from column x, in the vector
// grouping; returns the pixels left for a further call.
template <typename Pixel, bool kAlpha, class BlockForm>
struct VectorRgb {
  using Blocks = BlockForm;
  using Terms = typename Blocks::Terms;
  static constexpr uint32_t kPixelBytes = sizeof(Pixel);
  static uint32_t Convert(RowPointers& p, const ConvertState& s, const Terms& t, uint32_t count,
                          uint32_t x) {
    // From column 3 a count of 21 becomes 5 single-path pixels up to column 8 and two blocks, with
    // nothing left. From column 0 a count of 20 becomes two blocks and returns 4.
    return VectorGroups(
        count, x,
        [&](uint32_t col, uint32_t n) { VectorRgbPixels<Pixel, kAlpha>::Run(p, s, col, n); },
        [&](uint32_t col, uint32_t blocks) {
          Blocks::template Rgb<Pixel, kAlpha>(t, col, p.dest, p.luma, p.chromaV, p.chromaU, p.alpha,
                                              blocks);
          // The block routine received copies of the pointers, so p has to be moved here; without
          // this the next pixels would overwrite the block. The per-pixel path moves p itself.
          p.Advance(8 * blocks, sizeof(Pixel));
        });
  }
};

template <bool kUyvy, class BlockForm>
struct VectorYuv {
  using Blocks = BlockForm;
  using Terms = typename Blocks::Terms;
  static constexpr uint32_t kPixelBytes = 2;
  static uint32_t Convert(RowPointers& p, const ConvertState&, const Terms& t, uint32_t count,
                          uint32_t x) {
    return VectorGroups(
        count, x, [&](uint32_t col, uint32_t n) { PackedYuvPixels<kUyvy>::Run(p, col, n); },
        [&](uint32_t col, uint32_t blocks) {
          Blocks::template Yuv<kUyvy>(t, col, p.dest, p.luma, p.chromaV, p.chromaU, p.alpha,
                                      blocks);
          p.Advance(8 * blocks, 2);
        });
  }
};

template <class Work>
uint32_t ConvertRow(ConvertCursor* c, uint32_t count, uint32_t x) {
  const ConvertState& s = *c->state;
  // The terms are read from layout and dither once, so neither may change during the call.
  const typename Work::Terms t(s);
  RowPointers p(c);
  const uint32_t left = Work::Convert(p, s, t, count, x);
  p.StoreTo(c);
  return left;
}

// Each run from its own columns, with the format's terms set up once for the row. The lines
// under the runs are asked for early: the next row's runs are usually the same.
template <class Work>
void ConvertRuns(ConvertCursor* c, const RunList& runs) {
  const ConvertState& s = *c->state;
  const typename Work::Terms t(s);
  for (uint32_t i = 0; i < runs.count; ++i) {
    uint32_t x = runs.start[i];
    uint32_t count = runs.end[i] - x;
    // The cursor must stand at column 0 of the row, because each run is addressed from it; it is
    // never moved here. An odd start shares its chroma sample with the column before, hence x / 2.
    RowPointers p(c->dest + size_t(x) * Work::kPixelBytes, c->luma + x, c->chromaV + x / 2,
                  c->chromaU + x / 2, c->alpha + x);
    // Luma and destination look two lines ahead and chroma one, which keeps them in step when one
    // chroma line serves two luma lines.
    PrefetchLine(p.dest, 2 * c->pitch);
    PrefetchLine(p.luma, 2 * c->lumaStride);
    PrefetchLine(p.chromaV, c->chromaVStride);
    PrefetchLine(p.chromaU, c->chromaUStride);
    // Convert may leave a remainder, so the run is repeated until it is used up. A run from 0 to
    // 13 takes 8 pixels, then 4, then the last one. Each pass converts at least one pixel, so the
    // loop ends, and an empty run skips it.
    while (count) {
      const uint32_t left = Work::Convert(p, s, t, count, x);
      x += count - left;
      count = left;
    }
  }
}

// The entries, built for the instruction set of the form's blocks so that all of the above
// inlines into them. A target is an attribute, not a template argument, hence one macro for the
// pair of entries of each instruction set.
#define ZELK_KERNEL_ENTRIES(prefix, target)                                                     \
  template <class Work>                                                                         \
  target ZELK_FLATTEN uint32_t prefix##RowEntry(ConvertCursor* c, uint32_t count, uint32_t x) { \
    return ConvertRow<Work>(c, count, x);                                                       \
  }                                                                                             \
  template <class Work>                                                                         \
  target ZELK_FLATTEN void prefix##RunsEntry(ConvertCursor* c, const RunList& runs) {           \
    ConvertRuns<Work>(c, runs);                                                                 \
  }

ZELK_KERNEL_ENTRIES(Plain, )
#if defined(ZELK_HAVE_AVX2_BLOCKS)
ZELK_KERNEL_ENTRIES(Avx2, ZELK_AVX2)
#endif
#if defined(ZELK_HAVE_AVX512_BLOCKS)
ZELK_KERNEL_ENTRIES(Avx512, ZELK_AVX512)
#endif
#undef ZELK_KERNEL_ENTRIES

template <class Work>
VectorKernels KernelsOf() {
  // The AVX-512 blocks are built wherever the AVX2 ones are.
#if defined(ZELK_HAVE_AVX512_BLOCKS)
  using Blocks = typename Work::Blocks;
  // The entry's target must match the instructions its blocks use, or they could not be inlined
  // into it. SSE2 and portable blocks share the plain entry, which adds no target of its own.
  if constexpr (std::is_same_v<Blocks, Avx512Blocks>) {
    return {Avx512RowEntry<Work>, Avx512RunsEntry<Work>};
  } else if constexpr (std::is_same_v<Blocks, Avx2Blocks>) {
    return {Avx2RowEntry<Work>, Avx2RunsEntry<Work>};
  } else {
    return {PlainRowEntry<Work>, PlainRunsEntry<Work>};
  }
#else
  return {PlainRowEntry<Work>, PlainRunsEntry<Work>};
#endif
}

template <class Blocks>
VectorKernels RgbKernelsOf(uint32_t pixelBytes, bool withAlpha) {
  switch (pixelBytes) {
    case 4:
      return withAlpha ? KernelsOf<VectorRgb<uint32_t, true, Blocks>>()
                       : KernelsOf<VectorRgb<uint32_t, false, Blocks>>();
    case 2:
      return withAlpha ? KernelsOf<VectorRgb<uint16_t, true, Blocks>>()
                       : KernelsOf<VectorRgb<uint16_t, false, Blocks>>();
    default:
      // One-byte pixels have no alpha form, so withAlpha is ignored. Any size other than 4 or 2
      // ends here, which is why 24-bit formats must ask for 4.
      return KernelsOf<VectorRgb<uint8_t, false, Blocks>>();
  }
}

template <class Blocks>
VectorKernels YuvKernelsOf(bool uyvy) {
  return uyvy ? KernelsOf<VectorYuv<true, Blocks>>() : KernelsOf<VectorYuv<false, Blocks>>();
}

}  // namespace

// A form counts as available when its blocks were compiled in and the processor reports the
// feature; the portable one needs neither.
bool VectorFormAvailable(VectorForm form, uint32_t features) {
  switch (form) {
    case VectorForm::kPortable:
      return true;
    case VectorForm::kSse2:
#if defined(__SSE2__)
      return (features & NUV_CPU_SSE2) != 0;
#else
      return false;
#endif
    case VectorForm::kAvx2:
#if defined(ZELK_HAVE_AVX2_BLOCKS)
      return (features & NUV_CPU_AVX2) != 0;
#else
      return false;
#endif
    case VectorForm::kAvx512:
#if defined(ZELK_HAVE_AVX512_BLOCKS)
      // Both bits are required, as the 16-bit lane operations belong to the BW extension; a test
      // for non-zero would accept a processor with F alone.
      return (features & (NUV_CPU_AVX512F | NUV_CPU_AVX512BW)) ==
             (NUV_CPU_AVX512F | NUV_CPU_AVX512BW);
#else
      return false;
#endif
  }
  return false;
}

VectorForm BestVectorForm(uint32_t features) {
  // Widest form first, so the first hit is the choice. The portable form is left out because it is
  // the fallback below.
  for (VectorForm f : {VectorForm::kAvx512, VectorForm::kAvx2, VectorForm::kSse2}) {
    if (VectorFormAvailable(f, features)) return f;
  }
  return VectorForm::kPortable;
}

// Does not check the processor: the form must be one that VectorFormAvailable accepts, or the
// kernel may hit an illegal instruction. A form whose blocks were not compiled in falls to the
// portable kernels, so the result is never null.
VectorKernels VectorRgbKernelsFor(VectorForm form, uint32_t pixelBytes, bool withAlpha) {
  switch (form) {
#if defined(ZELK_HAVE_AVX512_BLOCKS)
    case VectorForm::kAvx512:
      return RgbKernelsOf<Avx512Blocks>(pixelBytes, withAlpha);
#endif
#if defined(ZELK_HAVE_AVX2_BLOCKS)
    case VectorForm::kAvx2:
      return RgbKernelsOf<Avx2Blocks>(pixelBytes, withAlpha);
#endif
#if defined(__SSE2__)
    case VectorForm::kSse2:
      return RgbKernelsOf<Sse2Blocks>(pixelBytes, withAlpha);
#endif
    default:
      return RgbKernelsOf<PortableBlocks>(pixelBytes, withAlpha);
  }
}

// Follows the same fallback as the RGB selector. Pixel size is fixed at 2 bytes, so only the byte
// order remains to be chosen.
VectorKernels VectorYuvKernelsFor(VectorForm form, bool uyvy) {
  switch (form) {
#if defined(ZELK_HAVE_AVX512_BLOCKS)
    case VectorForm::kAvx512:
      return YuvKernelsOf<Avx512Blocks>(uyvy);
#endif
#if defined(ZELK_HAVE_AVX2_BLOCKS)
    case VectorForm::kAvx2:
      return YuvKernelsOf<Avx2Blocks>(uyvy);
#endif
#if defined(__SSE2__)
    case VectorForm::kSse2:
      return YuvKernelsOf<Sse2Blocks>(uyvy);
#endif
    default:
      return YuvKernelsOf<PortableBlocks>(uyvy);
  }
}

}  // namespace zelk
