/*
 * Converts rows pixel by pixel through the lookup tables, or by plain rearrangement for packed
 * YUV. Each kernel copies the cursor's pointers into locals, lets ScalarGroups split the count
 * into a lone pixel and chroma pairs, and stores the pointers back so that the next call resumes
 * there. The RGB and cube kernels need the tables and dither words that the format set-up built
 * for the current layout.
 */
#include "sdk/decode/convert/scalarkernels.h"

#include "sdk/decode/convert/kernelgroups.h"
#include "sdk/decode/convert/packedyuv.h"
#include "sdk/decode/convert/scalartables.h"

namespace zelk {
namespace {

// 16-bit formats dither with the offsets kept in the red words; 24/32-bit formats do not.
template <typename Pixel, bool kAlpha>
uint32_t ScalarRgbKernel(ConvertCursor* c, uint32_t count, uint32_t x) {
  RowPointers p(c);
  const ConvertState& s = *c->state;
  const ScalarTables& t = s.tables;
  const ChannelLayout& l = s.layout;
  const auto one = [&](uint32_t col) {
    // The offset goes into the luma term, so it moves red, green and blue by the same amount.
    const int d = sizeof(Pixel) == 2 ? s.dither.words[kRed][0][col & 1] : 0;
    const ScalarIndices i = IndicesOf(t, *p.luma, *p.chromaU, *p.chromaV, d);
    uint32_t v = t.clamp[ClampIndex(i.r) + kClampBase] << t.place[kRed] |
                 t.clamp[ClampIndex(i.g) + kClampBase] << t.place[kGreen] |
                 t.clamp[ClampIndex(i.b) + kClampBase] << t.place[kBlue];
    // The cast to a 16-bit Pixel below drops the mask's upper copy.
    if constexpr (kAlpha) v |= (uint32_t(*p.alpha) << l.alphaPlace) & l.alphaMask;
    StorePixel(p.dest, Pixel(v));
  };
  // From column 0 a count of 5 converts 4 pixels and returns 1, since pixel 4 opens a new chroma
  // pair.
  const uint32_t left = ScalarGroups(
      count, x, [&](uint32_t col, uint32_t n) { LoneThenPairs<Pixel>(p, col, n, one); });
  p.StoreTo(c);
  return left;
}

uint32_t ScalarCube(ConvertCursor* c, uint32_t count, uint32_t x) {
  RowPointers p(c);
  const ConvertState& s = *c->state;
  const ScalarTables& t = s.tables;
  const auto one = [&](uint32_t col) {
    const ScalarIndices i = IndicesOf(t, *p.luma, *p.chromaU, *p.chromaV, 0);
    const auto at = [&](int channel, int index) {
      // Dither is added per channel before clamping, so an index pushed past the table's end reads
      // its last entry.
      return t.cube[channel][ClampIndex(index + s.dither.words[channel][0][col & 1]) + kClampBase];
    };
    *p.dest = uint8_t(at(kRed, i.r) | at(kGreen, i.g) | at(kBlue, i.b));
  };
  const uint32_t left = ScalarGroups(
      count, x, [&](uint32_t col, uint32_t n) { LoneThenPairs<uint8_t>(p, col, n, one); });
  p.StoreTo(c);
  return left;
}

template <bool kUyvy>
uint32_t ScalarYuv(ConvertCursor* c, uint32_t count, uint32_t x) {
  RowPointers p(c);
  const uint32_t left = ScalarGroups(
      count, x, [&](uint32_t col, uint32_t n) { PackedYuvPixels<kUyvy>::Run(p, col, n); });
  p.StoreTo(c);
  return left;
}

}  // namespace

RowKernel ScalarRgbKernelFor(uint32_t pixelBytes, bool withAlpha) {
  if (pixelBytes == 4) {
    return withAlpha ? ScalarRgbKernel<uint32_t, true> : ScalarRgbKernel<uint32_t, false>;
  }
  return withAlpha ? ScalarRgbKernel<uint16_t, true> : ScalarRgbKernel<uint16_t, false>;
}

RowKernel ScalarCubeKernel() {
  return ScalarCube;
}

RowKernel ScalarYuvKernelFor(bool uyvy) {
  return uyvy ? ScalarYuv<true> : ScalarYuv<false>;
}

}  // namespace zelk
