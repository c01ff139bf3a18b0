/*
 * Decodes the value streams of a plane in chunks, one buffer per stream. StartBundles sets the
 * limits and empties every bundle, ReadPlaneTrees loads the prefix codes, and both must have run
 * before RefillBundles is called at each row of blocks. A refill reads an element count, then
 * hands the bundle to the decoder for its kind, which writes from the start of the buffer over the
 * previous chunk. All of them draw on one bit reader, so the order of the reads is the stream
 * format.
 */
#include "sdk/decode/video/bundles.h"

#include <bit>
#include <cstring>

namespace zelk {

// For a width of 640, bw is 80: block types get bit_width(591) = 10 count bits and a limit of 592.
// Ten bits can express up to 1023, so a count still has to be checked against maxCount.
BundleLimits ComputeBundleLimits(uint32_t width) {
  const uint32_t bw = width / 8, w16 = width / 16;
  // The count field is as wide as the binary digits of these.
  const uint32_t digitsOf[kBundleCount] = {bw + 511,     w16 + 511, 64 * bw + 511,
                                           8 * bw + 511, bw + 511,  bw + 511,
                                           bw + 511,     bw + 511,  48 * bw + 511};
  BundleLimits l{};
  for (uint32_t i = 0; i < kBundleCount; ++i)
    l.countBits[i] = static_cast<uint32_t>(std::bit_width(digitsOf[i]));
  // Adding 527 is 512 spare elements plus 15, which with the mask rounds up to a multiple of 16.
  l.maxCount[kBundleBlockTypes] = (bw + 527) & ~15u;
  l.maxCount[kBundleSubBlockTypes] = (w16 + 527) & ~15u;
  l.maxCount[kBundleColours] = (64 * bw + 527) & ~15u;
  l.maxCount[kBundlePatterns] = (8 * bw + 527) & ~15u;
  l.maxCount[kBundleXOffsets] = l.maxCount[kBundleYOffsets] = (bw + 527) & ~15u;
  // Rounded in bytes, then halved, because DC elements take two bytes each: width 640 gives 1184 /
  // 2 = 592.
  l.maxCount[kBundleDcIntra] = l.maxCount[kBundleDcInter] = ((2 * bw + 1039) & ~15u) / 2;
  l.maxCount[kBundleRuns] = (48 * bw + 527) & ~15u;
  return l;
}

void StartBundles(PlaneBundles* pb, uint8_t* const buffers[kBundleCount], uint32_t width) {
  const BundleLimits l = ComputeBundleLimits(width);
  for (uint32_t i = 0; i < kBundleCount; ++i) {
    Bundle& b = pb->bundles[i];
    b.base = buffers[i];
    // Equal positions mark the bundle as consumed, so the first refill reads a chunk for it.
    b.cur = b.end = 0;
    b.countBits = l.countBits[i];
    b.maxCount = l.maxCount[i];
    b.restart = (i == kBundleDcIntra || i == kBundleDcInter) ? 2 : 4;
  }
}

// The sixteen colour trees come before the colour bundle's own tree, and the DC bundles are
// skipped because their values are coded without one.
void ReadPlaneTrees(VideoBitReader* r, PlaneBundles* pb) {
  ReadCodeTree(r, &pb->trees[kBundleBlockTypes]);
  ReadCodeTree(r, &pb->trees[kBundleSubBlockTypes]);
  for (CodeTree& t : pb->colour.trees) ReadCodeTree(r, &t);
  ReadCodeTree(r, &pb->trees[kBundleColours]);
  pb->colour.previousHigh = 0;
  ReadCodeTree(r, &pb->trees[kBundlePatterns]);
  ReadCodeTree(r, &pb->trees[kBundleXOffsets]);
  ReadCodeTree(r, &pb->trees[kBundleYOffsets]);
  ReadCodeTree(r, &pb->trees[kBundleRuns]);
}

namespace {

// The reader as seen while one chunk is decoded: a copy held in locals for the chunk and written
// back when it is done, and every symbol read first checks the data end.
class ChunkReader {
 public:
  ChunkReader(VideoBitReader* home, size_t dataEnd) : home_(home), r_(*home), dataEnd_(dataEnd) {}
  // Runs on every return path, so the bits a failed chunk has taken stay taken and the next bundle
  // reads on from there.
  ~ChunkReader() { *home_ = r_; }
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // False when the symbol would need a word at or past the data end.
  bool Symbol(const CodeTree& tree, uint32_t* out) {
    if (SymbolNeedsWordPast(r_, tree, dataEnd_)) return false;
    *out = ReadSymbol(&r_, tree);
    return true;
  }
  // False when the next n bits would need a word at or past the data end.
  bool CanRead(uint32_t n) const { return r_.WordPositionBelow(dataEnd_) || r_.WordBits() >= n; }
  uint32_t Bits(uint32_t n) { return r_.Read(n); }
  uint32_t Bit() { return r_.ReadBit(); }

 private:
  VideoBitReader* home_;
  VideoBitReader r_;
  size_t dataEnd_;
};

// A leading 1 bit means one 4-bit value fills the chunk. Otherwise symbols below 12 are values and
// 12 to 15 repeat the last value: 5 then 13 gives nine fives. A repeat that comes first writes
// zeros.
bool DecodeTypes(ChunkReader& in, const CodeTree& tree, uint8_t* out, uint32_t n) {
  if (in.Bit()) {
    std::memset(out, static_cast<int>(in.Bits(4)), n);
    return true;
  }
  static constexpr uint32_t kRepeat[4] = {4, 8, 12, 32};
  uint32_t last = 0, done = 0;
  while (done < n) {
    uint32_t s;
    if (!in.Symbol(tree, &s)) return false;
    if (s < 12) {
      out[done++] = static_cast<uint8_t>(s);
      last = s;
      continue;
    }
    const uint32_t copies = kRepeat[s - 12];
    // Too long a repeat ends the chunk where it stands; the rest keeps the buffer's contents.
    if (copies > n - done) return true;
    std::memset(out + done, static_cast<int>(last), copies);
    done += copies;
  }
  return true;
}

// The high nibble comes first, from the tree picked by the previous high nibble, then the low one
// from the bundle's own tree. The context lives in ctx, so it carries over from chunk to chunk
// within a plane.
bool DecodeColours(ChunkReader& in, const CodeTree& own, ColourContext* ctx, uint8_t* out,
                   uint32_t n, bool oldLayout) {
  const bool allSame = in.Bit() != 0;
  const uint32_t values = allSame ? 1 : n;
  for (uint32_t i = 0; i < values; ++i) {
    uint32_t h, l;
    if (!in.Symbol(ctx->trees[ctx->previousHigh], &h)) return false;
    if (!in.Symbol(own, &l)) return false;
    // Keeps the nibble as coded, before the old layout remaps the value.
    ctx->previousHigh = h;
    uint32_t v = h * 16 + l;
    if (oldLayout) {
      // Sign and magnitude around 128.
      const uint32_t m = v & 0x7F;
      // 0x05 becomes 128 + 5 = 133 and 0x85 becomes 128 - 5 = 123.
      v = ((h >= 8 ? 0u - m : m) - 128) & 0xFF;
    }
    out[i] = static_cast<uint8_t>(v);
  }
  if (allSame) std::memset(out, out[0], n);
  return true;
}

// Low nibble first, the reverse of colours, both from one tree, and no flag for a uniform chunk: 3
// then 10 gives 0xA3.
bool DecodePatterns(ChunkReader& in, const CodeTree& tree, uint8_t* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t lo, hi;
    if (!in.Symbol(tree, &lo) || !in.Symbol(tree, &hi)) return false;
    out[i] = static_cast<uint8_t>(lo + 16 * hi);
  }
  return true;
}

// Values run from -15 to 15 and are stored in two's complement, so -3 is 0xFD. Zero has no sign
// bit; reading one for it would shift everything that follows.
bool DecodeSigned(ChunkReader& in, const CodeTree& tree, uint8_t* out, uint32_t n) {
  if (in.Bit()) {
    uint32_t v = in.Bits(4);
    if (v != 0 && in.Bit()) v = 0u - v;
    std::memset(out, static_cast<int>(v & 0xFF), n);
    return true;
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t s;
    if (!in.Symbol(tree, &s)) return false;
    if (s != 0 && in.Bit()) s = 0u - s;
    out[i] = static_cast<uint8_t>(s);
  }
  return true;
}

bool DecodePlain(ChunkReader& in, const CodeTree& tree, uint8_t* out, uint32_t n) {
  if (in.Bit()) {
    std::memset(out, static_cast<int>(in.Bits(4)), n);
    return true;
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t s;
    if (!in.Symbol(tree, &s)) return false;
    out[i] = static_cast<uint8_t>(s);
  }
  return true;
}

// The first value is stored whole, so n must be at least 1. The rest are differences in groups of
// up to eight sharing a 4-bit length: from 100, length 3 with +5, 0, -2 gives 105, 105, 103.
// Length 0 repeats the current value for the whole group.
bool DecodeDc(ChunkReader& in, bool signedStart, int16_t* out, uint32_t n) {
  int32_t v;
  if (signedStart) {
    v = static_cast<int32_t>(in.Bits(10));
    if (v != 0 && in.Bit()) v = -v;
  } else {
    v = static_cast<int32_t>(in.Bits(11));
  }
  out[0] = static_cast<int16_t>(v);
  for (uint32_t i = 1; i < n;) {
    const uint32_t group = n - i < 8 ? n - i : 8;
    if (!in.CanRead(4)) return false;
    const uint32_t len = in.Bits(4);
    for (uint32_t k = 0; k < group; ++k, ++i) {
      if (len != 0) {
        int32_t d = static_cast<int32_t>(in.Bits(len));
        if (d != 0 && in.Bit()) d = -d;
        // Added as unsigned so that a long climb wraps instead of overflowing a signed integer.
        v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d));
      }
      out[i] = static_cast<int16_t>(v);
    }
  }
  return true;
}

bool DecodeChunk(VideoBitReader* r, size_t dataEnd, PlaneBundles* pb, uint32_t which, uint32_t n,
                 bool oldLayout) {
  ChunkReader in(r, dataEnd);
  uint8_t* out = pb->bundles[which].base;
  // For the DC bundles this names a tree that is never filled; their decoder doesn't take it.
  const CodeTree& tree = pb->trees[which];
  switch (which) {
    case kBundleBlockTypes:
    case kBundleSubBlockTypes:
      return DecodeTypes(in, tree, out, n);
    case kBundleColours:
      return DecodeColours(in, tree, &pb->colour, out, n, oldLayout);
    case kBundlePatterns:
      return DecodePatterns(in, tree, out, n);
    case kBundleXOffsets:
    case kBundleYOffsets:
      return DecodeSigned(in, tree, out, n);
    case kBundleDcIntra:
    case kBundleDcInter:
      return DecodeDc(in, which == kBundleDcInter, reinterpret_cast<int16_t*>(out), n);
    default:
      return DecodePlain(in, tree, out, n);
  }
}

}  // namespace

// Bundles are visited in index order, each count directly followed by its chunk.
void RefillBundles(VideoBitReader* r, PlaneBundles* pb, size_t dataEnd, bool oldLayout) {
  for (uint32_t i = 0; i < kBundleCount; ++i) {
    Bundle& b = pb->bundles[i];
    if (b.cur == b.end) {
      const uint32_t n = r->Read(b.countBits);
      // A zero count ends the stream for good, as does one above the buffer's limit.
      bool ok = n != 0 && n <= b.maxCount;
      if (ok) {
        b.cur = 0;
        b.end = n;
        ok = DecodeChunk(r, dataEnd, pb, i, n, oldLayout);
      }
      // With end at 0 and cur at 2 or more, the two no longer match, so later rows read no count
      // for this bundle. Elements already decoded stay in the buffer.
      if (!ok) {
        b.cur = b.restart;
        b.end = 0;
      }
    }
    // From here on the x offsets are taken in step with the y offsets.
    if (i == kBundleYOffsets) pb->bundles[kBundleXOffsets].cur = b.cur;
  }
}

}  // namespace zelk
