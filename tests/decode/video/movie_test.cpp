// A short movie using every block type, decoded frame by frame and compared with pictures that
// the test paints itself from the same block descriptions.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "frame_rig.h"
#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/videopart.h"

namespace zelk {
namespace {

using enc::PixelRun;

// A kCover entry goes under the lower half of a scaled block from the row above: it advances 16
// pixels and paints nothing itself. kBad paints nothing either, so its 8x8 area keeps whatever the
// target picture held before the frame.
enum Kind { kSkip, kMotion, kFill, kPattern, kRaw, kRun, kIntra, kInter, kResidue, kCover, kBad };

// Movie() fills these members by position, so reordering them or inserting one can silently change
// what its initialisers mean. In {kIntra, false, 0, 0, 0, 0, 3, 15} the last two values are dc 3
// and q 15.
struct Block {
  Kind kind;
  bool scaled = false;
  int dx = 0, dy = 0;
  uint8_t c0 = 0, c1 = 0;
  int dc = 0;
  uint32_t q = 0;
  uint32_t seed = 0;  // varies raw pixels, pattern rows, runs and residues
};

using Script = std::vector<std::vector<Block>>;  // rows of blocks

std::array<uint8_t, 64> RawPixels(uint32_t seed) {
  std::array<uint8_t, 64> p;
  for (uint32_t i = 0; i < 64; ++i) p[i] = static_cast<uint8_t>(seed * 31 + i * i);
  return p;
}
std::array<uint8_t, 8> PatternRows(uint32_t seed) {
  std::array<uint8_t, 8> p;
  for (uint32_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>((seed + 1) * 0x9D * (i + 3));
  return p;
}
std::array<int8_t, 64> Residue(uint32_t seed) {
  std::array<int8_t, 64> r{};
  // Sets every seventh value from index seed % 5 on, each within -30 to 30. The subtraction is
  // unsigned and wraps; the cast to int8_t restores the sign. With seed 4, index 25 gives 929 % 61
  // = 14, hence -16.
  for (uint32_t i = seed % 5; i < 64; i += 7) r[i] = static_cast<int8_t>((i * 37 + seed) % 61 - 30);
  return r;
}
// Runs along order 7, which walks the rows snaking: 15 + 1 + 16 + 31 single and split runs.
std::vector<PixelRun> Runs(uint32_t seed) {
  std::vector<uint8_t> split;
  for (uint8_t i = 0; i < 16; ++i) split.push_back(static_cast<uint8_t>(seed + 9 * i));
  // The lengths add up to 63, one short of a block, so the last pixel's colour travels separately
  // as the block's c0. The split run needs one colour for each of its 16 pixels.
  return {{15, true, {static_cast<uint8_t>(seed + 1)}},
          {1, true, {static_cast<uint8_t>(seed + 2)}},
          {16, false, split},
          {16, true, {static_cast<uint8_t>(seed + 3)}},
          {15, true, {static_cast<uint8_t>(seed + 4)}}};
}
constexpr uint32_t kRunOrder = 7;
// Odd rows run right to left: k = 8 lands on position 15, k = 9 on 14, and the last pixel, k = 63,
// on 56 at the bottom left.
uint32_t SnakePosition(uint32_t k) {
  const uint32_t r = k / 8, c = k % 8;
  return r * 8 + ((r & 1) ? 7 - c : c);
}

// Motion sources outside the previous plane: the decoder then reads no further bits of the block.
// The bound is linear in the plane's memory, rows `pitch` bytes apart.
bool SourceOutside(const Block& b, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                   uint32_t pitch) {
  // Widening y first keeps a negative row negative. Columns may wrap into the neighbouring row: dx
  // -2, dy -5 at x 0, y 16 with pitch 48 gives 11 * 48 - 2 = 526, which counts as inside.
  const int64_t src = (static_cast<int64_t>(y) + b.dy) * pitch + x + b.dx;
  return src < 0 || src > static_cast<int64_t>(height - 8) * pitch + width - 8;
}

void Write(enc::PlaneWriter& w, const Script& script, uint32_t width, uint32_t height,
           uint32_t pitch) {
  for (uint32_t row = 0; row < script.size(); ++row) {
    w.NextRow();
    uint32_t x = 0;
    for (const Block& b : script[row]) {
      // Has to be worked out before x moves on to the next block. A wrong answer would leave the
      // writer and the decoder disagreeing about how many bits the block takes, and later blocks
      // would be misread.
      const bool outside = SourceOutside(b, x, row * 8, width, height, pitch);
      x += (b.scaled || b.kind == kCover) ? 16 : 8;
      int16_t coeffs[64] = {};
      coeffs[0] = static_cast<int16_t>(b.dc);
      switch (b.kind) {
        case kSkip:
          enc::WriteSkip(w);
          break;
        case kMotion:
          enc::WriteMotion(w, b.dx, b.dy);
          break;
        case kFill:
          enc::WriteFill(w, b.c0, b.scaled);
          break;
        case kPattern:
          enc::WritePattern(w, b.c0, b.c1, PatternRows(b.seed).data(), b.scaled);
          break;
        case kRaw:
          enc::WriteRaw(w, RawPixels(b.seed).data(), b.scaled);
          break;
        case kRun:
          enc::WriteRun(w, kRunOrder, Runs(b.seed), b.c0, b.scaled);
          break;
        case kIntra:
          enc::WriteIntra(w, coeffs, b.q, b.scaled);
          break;
        case kInter:
          enc::WriteInter(w, b.dx, b.dy, coeffs, b.q, outside);
          break;
        case kResidue:
          enc::WriteResidueBlock(w, b.dx, b.dy, 127, Residue(b.seed).data(), outside);
          break;
        case kCover:
          enc::WriteScaledCover(w);
          break;
        case kBad:
          enc::WriteBadType(w, 11);
          break;
      }
    }
  }
}

// The picture the blocks describe, painted pixel by pixel.
struct Picture {
  uint32_t width, height, pitch;
  std::vector<uint8_t> px;
  uint8_t& at(uint32_t x, uint32_t y) { return px[y * pitch + x]; }
};

// DC-only transforms: every output of both passes is the dequantised DC.
int DcPixel(int dc, int32_t factor) {
  // With factor 65536, dc 800 gives (25600 + 127) >> 8 = 100, and dc -80 gives (-2560 + 127) >> 8
  // = -10, rounding down. The product is a 32-bit int, so with factor 2883584 dc has to stay
  // within 744 either way.
  return (((dc * factor) >> 11) + 127) >> 8;
}

// dest arrives holding an older picture and is not cleared: blocks that draw nothing leave those
// pixels showing, which is part of what the test compares.
void Paint(const Picture& prev, Picture& dest, const Script& script) {
  const uint32_t w = prev.pitch;
  // The same upper bound as in SourceOutside. The two have to agree, or the written bits and the
  // painted picture would describe different blocks.
  const long last = static_cast<long>(prev.height - 8) * w + prev.width - 8;
  for (uint32_t row = 0; row < script.size(); ++row) {
    uint32_t x = 0;
    const uint32_t y = row * 8;
    for (const Block& b : script[row]) {
      const long offset = static_cast<long>(y) * w + x;
      const long src = offset + b.dy * static_cast<long>(w) + b.dx;
      uint8_t block[64];
      bool drawn = true;
      switch (b.kind) {
        case kFill:
          for (uint8_t& p : block) p = b.c0;
          break;
        case kPattern: {
          const auto rows = PatternRows(b.seed);
          // The lowest bit of a row byte is the leftmost pixel; a set bit selects c1.
          for (uint32_t i = 0; i < 64; ++i) block[i] = (rows[i / 8] >> (i % 8)) & 1 ? b.c1 : b.c0;
          break;
        }
        case kRaw: {
          const auto raw = RawPixels(b.seed);
          for (uint32_t i = 0; i < 64; ++i) block[i] = raw[i];
          break;
        }
        case kRun: {
          uint32_t k = 0;
          for (const PixelRun& run : Runs(b.seed))
            for (uint32_t i = 0; i < run.length; ++i)
              block[SnakePosition(k++)] = run.single ? run.colours[0] : run.colours[i];
          block[SnakePosition(63)] = b.c0;
          break;
        }
        case kIntra: {
          // Intra DC factors of quantiser 0 and 15.
          const int v = DcPixel(b.dc, b.q == 0 ? 65536 : 2883584);
          for (uint8_t& p : block) p = static_cast<uint8_t>(v);
          break;
        }
        default:
          drawn = false;
      }
      if (drawn) {
        // A scaled block repeats each pixel in a 2x2 square and so reaches 8 rows into the next
        // block row. Rows are painted top down, so an entry there other than kCover could
        // overwrite that part.
        const uint32_t scale = b.scaled ? 2 : 1;
        for (uint32_t r = 0; r < 8 * scale; ++r)
          for (uint32_t c = 0; c < 8 * scale; ++c)
            dest.at(x + c, y + r) = block[(r / scale) * 8 + c / scale];
      }
      const bool inside = src >= 0 && src <= last;
      const auto from = [&](uint32_t c, uint32_t r) { return prev.px[src + r * w + c]; };
      for (uint32_t r = 0; r < 8; ++r) {
        for (uint32_t c = 0; c < 8; ++c) {
          uint8_t& out = dest.at(x + c, y + r);
          if (b.kind == kSkip) out = prev.px[offset + r * w + c];
          if (!inside) continue;
          if (b.kind == kMotion) out = from(c, r);
          // The sum wraps modulo 256 instead of being clamped: a source pixel of 5 with -10
          // becomes 251.
          if (b.kind == kInter) out = static_cast<uint8_t>(from(c, r) + DcPixel(b.dc, 65536));
          if (b.kind == kResidue)
            out = static_cast<uint8_t>(from(c, r) + Residue(b.seed)[r * 8 + c]);
        }
      }
      x += (b.scaled || b.kind == kCover) ? 16 : 8;
    }
  }
}

struct FrameScript {
  Script luma, chroma1, chroma2;
};

Block Fill(uint8_t c, bool scaled = false) {
  return {kFill, scaled, 0, 0, c};
}
Block Motion(int dx, int dy) {
  return {kMotion, false, dx, dy};
}
Block Skip() {
  return {kSkip};
}
Block Cover() {
  return {kCover};
}

// Block advances in each row add up to the plane width, 48 for luma and 24 for chroma, counting 16
// for scaled and kCover entries. Keep that when editing, since both Write and Paint derive x from
// it.
std::vector<FrameScript> Movie() {
  const Block pattern{kPattern, false, 0, 0, 12, 230, 0, 0, 1};
  const Block raw{kRaw, false, 0, 0, 0, 0, 0, 0, 2};
  const Block run{kRun, false, 0, 0, 99, 0, 0, 0, 3};
  const Block intra0{kIntra, false, 0, 0, 0, 0, 800};
  const Block intra15{kIntra, false, 0, 0, 0, 0, 3, 15};
  Block sPattern = pattern, sRaw = raw, sRun = run, sIntra = intra0;
  sPattern.scaled = sRaw.scaled = sRun.scaled = sIntra.scaled = true;
  const Block inter{kInter, false, 2, -3, 0, 0, -80};
  const Block residue{kResidue, false, -5, 4, 0, 0, 0, 0, 4};
  std::vector<FrameScript> frames(3);
  // The first frame uses no block that reads the previous picture, so it fills the whole visible
  // area by itself.
  frames[0].luma = {{Fill(10), pattern, raw, run, intra0, intra15},
                    {Fill(20), Fill(30), Fill(40), raw, pattern, Fill(50)},
                    {Fill(60, true), sPattern, sRaw},
                    {Cover(), Cover(), Cover()}};
  frames[0].chroma1 = {{Fill(100), raw, pattern}, {run, Fill(110), intra0}};
  frames[0].chroma2 = {{Fill(1, true), Fill(2)}, {Cover(), raw}};
  frames[1].luma = {{sRun, sIntra, Skip(), Motion(3, 1)},
                    {Cover(), Cover(), inter, residue},
                    {Motion(-2, -5), Skip(), Fill(70), {kBad}, Skip(), inter},
                    {Motion(15, -15), residue, Skip(), Skip(), Motion(-15, 7), Fill(80)}};
  frames[1].chroma1 = {{Skip(), Motion(1, 1), inter}, {residue, Skip(), Motion(-3, -2)}};
  frames[1].chroma2 = {{Skip(), Skip(), Skip()}, {Skip(), Skip(), Skip()}};
  // Motion(0, 8) in the last row, at x 16, y 24, starts at 32 * 48 + 16 = 1552, beyond the bound
  // of 1192. Nothing is copied, and the lower left quarter of the first frame's scaled pattern
  // stays visible there.
  frames[2].luma = {{Skip(), Skip(), Skip(), Skip(), Skip(), Skip()},
                    {Motion(4, -4), Skip(), residue, Skip(), Skip(), inter},
                    {sPattern, Skip(), Skip(), Fill(90, true)},
                    {Cover(), Motion(0, 8), Skip(), Cover()}};
  frames[2].chroma1 = {{inter, Skip(), Skip()}, {Skip(), Skip(), Motion(-8, -8)}};
  frames[2].chroma2 = {{Motion(1, 0), Fill(3, true)}, {Skip(), Cover()}};
  return frames;
}

TEST(VideoMovie, EveryBlockTypeOverSeveralFramesMatchesThePaintedPictures) {
  test::FrameRig rig(48, 32);
  Picture ref[2][3];
  for (auto& set : ref) {
    set[0] = {48, 32, 48, std::vector<uint8_t>(48 * 32, 0)};
    // Chroma rows are 32 bytes apart; motion near the row ends reads the 8 bytes beyond column 24.
    set[1] = set[2] = {24, 16, 32, std::vector<uint8_t>(32 * 16, 0)};
  }
  // Returning early, through the assertion or at the first differing pixel, leaves only this
  // lambda, so a bad plane is reported once and the other planes are still compared.
  const auto matches = [&](uint32_t set, uint32_t plane, const Picture& want) {
    const PlaneBuffer& p = rig.fb.sets[set].planes[plane];
    ASSERT_EQ(p.pitch, want.pitch);
    // Runs over the pitch, not the width, so the chroma columns 24 to 31 are checked too; they
    // have to stay zero.
    for (uint32_t y = 0; y < want.height; ++y)
      for (uint32_t x = 0; x < want.pitch; ++x)
        if (p.pixels[y * p.pitch + x] != want.px[y * want.pitch + x]) {
          ADD_FAILURE() << "plane " << plane << " differs at " << x << "," << y << ": "
                        << int{p.pixels[y * p.pitch + x]} << " instead of "
                        << int{want.px[y * want.pitch + x]};
          return;
        }
  };
  uint32_t current = 0;
  for (const FrameScript& frame : Movie()) {
    enc::PlaneWriter luma(48), c1(24), c2(24);
    Write(luma, frame.luma, 48, 32, 48);
    Write(c1, frame.chroma1, 24, 16, 32);
    Write(c2, frame.chroma2, 24, 16, 32);
    const enc::VideoBitWriter l = luma.Finish(), a = c1.Finish(), b = c2.Finish();
    rig.Decode(enc::AssembleVideoPart({nullptr, &l, &a, &b}, false), 0x100);
    const uint32_t next = current ^ 1;
    // Each reference is built from the previous reference, not from the decoder's output, so a
    // decoding error cannot slip into the expected pictures.
    Paint(ref[current][0], ref[next][0], frame.luma);
    Paint(ref[current][1], ref[next][1], frame.chroma1);
    Paint(ref[current][2], ref[next][2], frame.chroma2);
    matches(next, kPlaneLuma, ref[next][0]);
    matches(next, kPlaneChroma1, ref[next][1]);
    matches(next, kPlaneChroma2, ref[next][2]);
    // The rig and current have to switch together, or the next frame would be painted from one set
    // and decoded from the other.
    rig.Flip();
    current = next;
  }
}

}  // namespace
}  // namespace zelk
