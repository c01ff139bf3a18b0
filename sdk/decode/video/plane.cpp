#include "sdk/decode/video/plane.h"

#include <algorithm>
#include <cstring>

#include "sdk/decode/video/bitreader.h"
#include "sdk/decode/video/blockops.h"
#include "sdk/decode/video/blocktypes.h"
#include "sdk/decode/video/bundles.h"
#include "sdk/decode/video/bytescan.h"
#include "sdk/decode/video/dct.h"
#include "sdk/decode/video/idct.h"
#include "sdk/decode/video/quant.h"
#include "sdk/decode/video/residue.h"
#include "sdk/decode/video/runscan.h"

namespace zelk {
namespace {

class PlaneWalk {
 public:
  PlaneWalk(const PlaneData& data, const uint8_t* previous, uint8_t* destination, uint32_t width,
            uint32_t height, uint32_t pitch, const ChangeMarks& marks,
            uint8_t* const buffers[kBundleCount], uint32_t decodeFlags)
      : prev_(previous),
        dest_(destination),
        pitch_(pitch),
        width_(width),
        height_(height),
        lastSource_(static_cast<ptrdiff_t>(height - 8) * pitch + width - 8),
        marks_(marks),
        dataEnd_(data.end),
        oldLayout_((decodeFlags & kDecodeOldLayout) != 0) {
    r_.Start(data.bytes, data.size, data.start);
    StartBundles(&pb_, buffers, width);
    // Damaged run blocks may show earlier contents; keep them defined.
    std::memset(scratch_, 0, sizeof(scratch_));
  }

  size_t Run(uint32_t* unchanged) {
    ReadPlaneTrees(&r_, &pb_);
    size_t mapRow = 0;
    for (uint32_t y = 0; y < height_; y += 8) {
      RefillBundles(&r_, &pb_, dataEnd_, oldLayout_);
      WalkRow(y, mapRow);
      if (marks_.rowStride != 0 && (marks_.step != 1 || (y & 8) != 0)) mapRow += marks_.rowStride;
    }
    FlushCopy();
    *unchanged = unchanged_;
    return r_.WordPosition();
  }

 private:
  Bundle& B(uint32_t which) { return pb_.bundles[which]; }

  // Used-up bundles hand values out from byte 4 onward; after this one check a block takes what
  // it needs, which the buffer sizes allow for.
  Bundle& CheckOut(uint32_t which) {
    Bundle& b = B(which);
    if (b.cur >= b.end) b.cur = b.restart;
    return b;
  }
  uint8_t NextByte(Bundle& b) { return b.base[b.cur++]; }
  int16_t NextDc(Bundle& b) { return reinterpret_cast<const int16_t*>(b.base)[b.cur++]; }

  // The motion-compensated source of the block at `offset`; false when it lies outside the
  // previous plane. The bound is linear, so a source may begin in the next row's last columns.
  bool MotionSource(ptrdiff_t offset, ptrdiff_t* source) {
    Bundle& ys = B(kBundleYOffsets);
    Bundle& xs = B(kBundleXOffsets);
    if (ys.cur >= ys.end) ys.cur = xs.cur = ys.restart;
    const auto dy = static_cast<int8_t>(NextByte(ys));
    const auto dx = static_cast<int8_t>(NextByte(xs));
    *source = offset + dy * pitch_ + dx;
    return *source >= 0 && *source <= lastSource_;
  }

  void WalkRow(uint32_t y, size_t mapRow) {
    uint32_t remaining = width_;
    uint32_t mapIndex = 0;
    ptrdiff_t offset = static_cast<ptrdiff_t>(y) * pitch_;
    Bundle& types = B(kBundleBlockTypes);
    while (remaining != 0) {
      uint32_t advance = 8;
      if (r_.WordPositionBelow(dataEnd_) && types.cur < types.end) {
        if (types.base[types.cur] == kSkipBlock) {
          advance = SkipRun(types, remaining, offset, mapRow, mapIndex);
        } else {
          const uint32_t t = types.base[types.cur++];
          advance = DecodeBlock(t, y, remaining, offset, mapRow, mapIndex);
        }
      }
      remaining -= advance;
      offset += advance;
      mapIndex += marks_.step * (advance / 8);
    }
  }

  // A run of skip blocks, copied as one strip of rows: skips read no bits, so neither the data
  // end test nor anything else changes along the run. Returns the pixels covered.
  uint32_t SkipRun(Bundle& types, uint32_t remaining, ptrdiff_t offset, size_t mapRow,
                   uint32_t mapIndex) {
    static_assert(kSkipBlock == 0);
    const uint32_t most = std::min(remaining / 8, types.end - types.cur);
    const uint32_t blocks = 1 + ZeroRunLength(types.base + types.cur + 1, most - 1);
    types.cur += blocks;
    if (dest_ != prev_) CopyUnchanged(offset, blocks);
    unchanged_ += marks_.rowStride == 0 ? blocks : UnmarkedBlocks(mapRow, mapIndex, blocks);
    return 8 * blocks;
  }

  // How many of `blocks` blocks from map column index `mapIndex` on lie in unmarked areas. A map
  // byte covers two column indices: two luma blocks, or one chroma block (step 2).
  uint32_t UnmarkedBlocks(size_t mapRow, uint32_t mapIndex, uint32_t blocks) const {
    const uint32_t last = mapIndex + (blocks - 1) * marks_.step;
    const uint8_t* first = marks_.bytes + mapRow + mapIndex / 2;
    const uint32_t bytes = last / 2 - mapIndex / 2 + 1;
    const uint32_t zeros = CountZeroBytes(first, bytes);
    if (marks_.step != 1) return zeros;
    // Luma: both indices of each byte, less the half bytes at the ends of the run.
    return 2 * zeros - (mapIndex % 2 == 1 && first[0] == 0) -
           (last % 2 == 0 && first[bytes - 1] == 0);
  }

  // Copies a run of skip blocks from the previous plane. Whole block rows of a plane without row
  // padding lie end to end in memory: those are gathered and copied later as one long span (no
  // block reads the destination, and each block position is written once, so the order of the
  // copies does not matter).
  void CopyUnchanged(ptrdiff_t offset, uint32_t blocks) {
    if (8 * blocks == width_ && pitch_ == width_) {
      const ptrdiff_t end = offset + 8 * pitch_;
      if (offset != copyEnd_) {
        FlushCopy();
        copyStart_ = offset;
      }
      copyEnd_ = end;
      return;
    }
    // Short runs, the usual case, block by block in registers rather than through library calls.
    if (blocks <= 4) {
      for (uint32_t b = 0; b < blocks; ++b)
        Copy8x8(dest_ + offset + 8 * b, prev_ + offset + 8 * b, pitch_);
      return;
    }
    for (int r = 0; r < 8; ++r)
      std::memcpy(dest_ + offset + r * pitch_, prev_ + offset + r * pitch_, 8 * blocks);
  }
  void FlushCopy() {
    if (copyEnd_ > copyStart_) {
      std::memcpy(dest_ + copyStart_, prev_ + copyStart_,
                  static_cast<size_t>(copyEnd_ - copyStart_));
    }
    copyStart_ = copyEnd_ = 0;
  }

  void Mark(size_t mapRow, uint32_t mapIndex) { marks_.bytes[mapRow + mapIndex / 2] = 1; }
  void MarkWide(size_t mapRow, uint32_t mapIndex) {
    Mark(mapRow, mapIndex);
    Mark(mapRow, mapIndex + marks_.step);
  }

  // Returns how far the walk moves on: 8 or 16 pixels.
  uint32_t DecodeBlock(uint32_t t, uint32_t y, uint32_t remaining, ptrdiff_t offset, size_t mapRow,
                       uint32_t mapIndex) {
    uint8_t* dst = dest_ + offset;
    switch (t) {
      case kScaledBlock:
        return DecodeScaled(y, remaining, offset, mapRow, mapIndex);
      case kMotionBlock: {
        Mark(mapRow, mapIndex);
        ptrdiff_t src;
        if (MotionSource(offset, &src)) Copy8x8(dst, prev_ + src, pitch_);
        return 8;
      }
      case kResidueBlock: {
        Mark(mapRow, mapIndex);
        ptrdiff_t src;
        if (!MotionSource(offset, &src)) return 8;
        const uint32_t limit = r_.Read(7);
        int8_t residue[64];
        ZelkReadResidue(&r_, residue, limit);
        ZelkAddResidue(residue, dst, prev_ + src, pitch_);
        return 8;
      }
      case kInterBlock: {
        Mark(mapRow, mapIndex);
        ptrdiff_t src;
        if (!MotionSource(offset, &src)) return 8;
        alignas(16) int16_t coeffs[64];
        coeffs[0] = NextDc(CheckOut(kBundleDcInter));
        ZelkReadDctCoeffs(&r_, coeffs);
        const uint32_t q = r_.Read(4);
        ZelkIdctAdd(coeffs, q, dst, pitch_, prev_ + src, pitch_);
        return 8;
      }
      case kRunBlock:
      case kIntraBlock:
      case kFillBlock:
      case kPatternBlock:
      case kRawBlock:
        Mark(mapRow, mapIndex);
        DecodePicture(t, dst, false);
        return 8;
      default:
        return 8;
    }
  }

  uint32_t DecodeScaled(uint32_t y, uint32_t remaining, ptrdiff_t offset, size_t mapRow,
                        uint32_t mapIndex) {
    if (remaining < 16) return 8;
    Bundle& subTypes = B(kBundleSubBlockTypes);
    // The second block row of a 16x16 area was drawn with the first.
    if ((y & 8) == 0 && subTypes.cur < subTypes.end) {
      const uint32_t u = subTypes.base[subTypes.cur++];
      const bool drawable = u == kRunBlock || u == kIntraBlock || u == kFillBlock ||
                            u == kPatternBlock || u == kRawBlock;
      if (drawable) {
        if (height_ - y < 16) return 8;
        DecodePicture(u, dest_ + offset, true);
      }
    }
    MarkWide(mapRow, mapIndex);
    return 16;
  }

  // The block types whose pixels come from the stream alone, at normal or double size.
  void DecodePicture(uint32_t t, uint8_t* dst, bool doubled) {
    const auto store = [&](const uint8_t* pixels) {
      if (doubled) {
        StoreDoubled(dst, pitch_, pixels);
      } else {
        Store8x8(dst, pitch_, pixels);
      }
    };
    switch (t) {
      case kRunBlock:
        PaintRuns();
        store(scratch_);
        break;
      case kIntraBlock: {
        alignas(16) int16_t coeffs[64];
        coeffs[0] = NextDc(CheckOut(kBundleDcIntra));
        ZelkReadDctCoeffs(&r_, coeffs);
        const int32_t* quant = IntraQuant[r_.Read(4)].data();
        if (doubled) {
          ZelkIdctPutScaled(coeffs, quant, dst, pitch_);
        } else {
          ZelkIdctPut(coeffs, quant, dst, pitch_);
        }
        break;
      }
      case kFillBlock: {
        const uint8_t c = NextByte(CheckOut(kBundleColours));
        if (doubled) {
          Fill16x16(dst, pitch_, c);
        } else {
          Fill8x8(dst, pitch_, c);
        }
        break;
      }
      case kPatternBlock: {
        Bundle& colours = CheckOut(kBundleColours);
        const uint8_t c0 = NextByte(colours), c1 = NextByte(colours);
        Bundle& patterns = CheckOut(kBundlePatterns);
        alignas(8) uint8_t pixels[64];
        for (int row = 0; row < 8; ++row)
          StoreRow(pixels + 8 * row, PatternRow(NextByte(patterns), c0, c1));
        store(pixels);
        break;
      }
      default: {  // kRawBlock
        Bundle& colours = CheckOut(kBundleColours);
        store(colours.base + colours.cur);
        colours.cur += 64;
        break;
      }
    }
  }

  // Runs of colours along one of the pixel orders, painted into the scratch block.
  void PaintRuns() {
    const uint8_t* order = RunScan[r_.Read(4)];
    Bundle& colours = CheckOut(kBundleColours);
    Bundle& runs = CheckOut(kBundleRuns);
    uint32_t i = 0, left = 64;
    do {
      const uint32_t run = NextByte(runs) + 1u;
      if (run > left) break;  // damaged: the rest keeps the scratch block's contents
      left -= run;
      if (r_.ReadBit()) {
        const uint8_t c = NextByte(colours);
        for (uint32_t k = 0; k < run; ++k) scratch_[order[i++]] = c;
      } else {
        for (uint32_t k = 0; k < run; ++k) scratch_[order[i++]] = NextByte(colours);
      }
    } while (left > 1);
    if (i == 63) scratch_[order[63]] = NextByte(colours);
  }

  VideoBitReader r_;
  PlaneBundles pb_;
  const uint8_t* prev_;
  uint8_t* dest_;
  ptrdiff_t pitch_;
  uint32_t width_;
  uint32_t height_;
  ptrdiff_t lastSource_;  // the last full block position of the previous plane
  ChangeMarks marks_;
  size_t dataEnd_;
  bool oldLayout_;
  uint32_t unchanged_ = 0;
  ptrdiff_t copyStart_ = 0;  // the gathered span of whole skipped block rows
  ptrdiff_t copyEnd_ = 0;
  alignas(8) uint8_t scratch_[64];
};

}  // namespace

size_t ZelkDecodePlane(const PlaneData& data, const uint8_t* previous, uint8_t* destination,
                       uint32_t width, uint32_t height, uint32_t pitch, const ChangeMarks& marks,
                       uint8_t* const bundleBuffers[kBundleCount], uint32_t decodeFlags,
                       uint32_t* unchanged) {
  PlaneWalk walk(data, previous, destination, width, height, pitch, marks, bundleBuffers,
                 decodeFlags);
  return walk.Run(unchanged);
}

}  // namespace zelk
