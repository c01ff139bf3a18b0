/*
 * Builds video parts with the encoder's writers, decodes them through a FrameRig and checks the
 * planes and the returned percentage of changed blocks. In a two-buffer rig the first decode
 * writes set 1, and set 0 is written only after a Flip. Planes of a fresh rig read as 0, so a 0
 * after decoding shows that a plane was left alone. The last two tests check no values: they pass
 * if decoding short or damaged data stays within its buffers.
 */
#include "sdk/decode/video/videoframe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "frame_rig.h"
#include "sdk/encode/video/videopart.h"

namespace zelk {
namespace {

using test::FrameRig;
using test::UniformPlane;

constexpr uint32_t kFlags = 0x100;  // the caller always sets it

// Builds a part without alpha whose planes hold base, base + 1 and base + 2, so that exchanged
// planes would show in the pixels. The sizes come from the rig's rounded planes, not from the size
// the test asked for. With skip set the blocks leave the picture unchanged and base does not show.
std::vector<uint8_t> Part(FrameRig& rig, bool skip, bool oldLayout = false, uint8_t base = 0) {
  // The three finished streams are named locals because the assembler takes pointers to them.
  const enc::VideoBitWriter luma =
      UniformPlane(rig.fb.lumaWidth, rig.fb.lumaHeight, skip, base).Finish();
  const enc::VideoBitWriter c1 =
      UniformPlane(rig.fb.chromaWidth, rig.fb.chromaHeight, skip, base + 1).Finish();
  const enc::VideoBitWriter c2 =
      UniformPlane(rig.fb.chromaWidth, rig.fb.chromaHeight, skip, base + 2).Finish();
  return enc::AssembleVideoPart({nullptr, &luma, &c1, &c2}, oldLayout);
}

// Compares only the visible width of each row and steps by the pitch, so padding bytes at the end
// of a row are ignored. Alpha has the luma size.
bool PlaneIs(const FrameRig& rig, uint32_t set, uint32_t plane, uint8_t v) {
  const PlaneBuffer& p = rig.fb.sets[set].planes[plane];
  const uint32_t w =
      plane == kPlaneChroma1 || plane == kPlaneChroma2 ? rig.fb.chromaWidth : rig.fb.lumaWidth;
  const uint32_t h =
      plane == kPlaneChroma1 || plane == kPlaneChroma2 ? rig.fb.chromaHeight : rig.fb.lumaHeight;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (p.pixels[y * p.pitch + x] != v) return false;
  return true;
}

TEST(DecodeVideoFrame, ChangedPercentOfKeyAndSkipFrames) {
  FrameRig rig(1024, 640);
  EXPECT_EQ(rig.fb.chromaWidth, 512u);
  EXPECT_EQ(rig.fb.sets[0].planes[kPlaneChroma1].pitch, 512u);
  EXPECT_EQ(rig.Decode(Part(rig, false, false, 40), kFlags), 100u);
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneLuma, 40));
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma1, 41));
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma2, 42));
  // After the flip the next decode writes set 0, which holds nothing yet, so the skip frame can
  // only show 40 and 42 by fetching them from set 1.
  rig.Flip();
  // The skip frame starts from a zeroed map, with no marks of the key frame left in it.
  std::fill(rig.map.begin(), rig.map.end(), 0);
  EXPECT_EQ(rig.Decode(Part(rig, true), kFlags), 0u);
  EXPECT_TRUE(PlaneIs(rig, 0, kPlaneLuma, 40));  // copied from the set decoded before
  EXPECT_TRUE(PlaneIs(rig, 0, kPlaneChroma2, 42));
}

TEST(DecodeVideoFrame, ChromaCountsAreScaledAndCappedAtTheBlockCount) {
  FrameRig rig(1030, 650);
  // 1030 x 650 rises to multiples of 8, which makes 129 x 82 = 10578 luma blocks. Half of 1032 is
  // 516 and rises again to 520, while half of 656 is 328 and stays.
  EXPECT_EQ(rig.fb.lumaWidth, 1032u);
  EXPECT_EQ(rig.fb.lumaHeight, 656u);
  EXPECT_EQ(rig.fb.chromaWidth, 520u);
  // The pitch exceeds the 520 pixels of a row by 8, so code that took one for the other would fail
  // here but not at 1024 x 640.
  EXPECT_EQ(rig.fb.sets[0].planes[kPlaneChroma1].pitch, 528u);
  EXPECT_EQ(rig.fb.chromaHeight, 328u);
  // Each chroma plane counts 65 x 41 x 4 = 10660 unchanged, more than the 10578 luma blocks.
  EXPECT_EQ(rig.Decode(Part(rig, true), kFlags | kDecodeSkipLuma), 0u);
  // No plane decoded: (T + 1) * 100 / T.
  EXPECT_EQ(rig.Decode(Part(rig, true), kFlags | kDecodeSkipLuma | kDecodeSkipChroma), 100u);
}

TEST(DecodeVideoFrame, AlphaIsDecodedFirstOrSteppedOver) {
  // Both rounds decode a part that contains alpha. Without the alpha flag the decoder must still
  // use the alpha length to find luma, which is why luma has to be 10 either way.
  for (const bool wanted : {true, false}) {
    FrameRig rig(64, 32, 2, true);
    const enc::VideoBitWriter alpha = UniformPlane(64, 32, false, 200).Finish();
    const enc::VideoBitWriter luma = UniformPlane(64, 32, false, 10).Finish();
    const enc::VideoBitWriter chroma = UniformPlane(32, 16, false, 20).Finish();
    const std::vector<uint8_t> part =
        enc::AssembleVideoPart({&alpha, &luma, &chroma, &chroma}, false);
    rig.Decode(part, kFlags | (wanted ? kDecodeAlphaPlane : 0), kMovieHasAlpha);
    EXPECT_EQ(PlaneIs(rig, 1, kPlaneAlpha, 200), wanted);
    EXPECT_TRUE(PlaneIs(rig, 1, kPlaneLuma, 10));
    EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma2, 20));
  }
}

TEST(DecodeVideoFrame, BrokenAlphaLengthStopsAfterTheAlphaPlane) {
  FrameRig rig(16, 16, 2, true);
  const enc::VideoBitWriter alpha = UniformPlane(16, 16, false, 200).Finish();
  const enc::VideoBitWriter luma = UniformPlane(16, 16, false, 10).Finish();
  // The chroma slots can take luma-sized planes because decoding stops before it reaches them.
  std::vector<uint8_t> part = enc::AssembleVideoPart({&alpha, &luma, &luma, &luma}, false);
  part[3] = 0xFF;  // the alpha length now points far past the end
  // Alpha is decoded before its length is needed to find luma, so it is complete while luma stays
  // 0. The result equals that of a fully changed frame.
  EXPECT_EQ(rig.Decode(part, kFlags | kDecodeAlphaPlane, kMovieHasAlpha), 100u);
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneAlpha, 200));
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneLuma, 0));
}

TEST(DecodeVideoFrame, OldLayoutChromaFollowsTheLastLumaWord) {
  FrameRig rig(32, 16);
  // In the old layout the fill colours are sign and magnitude: the writer codes them so.
  enc::PlaneWriter luma(32, true), c1(16, true), c2(16, true);
  for (enc::PlaneWriter* w : {&luma, &c1, &c2}) {
    for (uint32_t y = 0; y < (w == &luma ? 16u : 8u); y += 8) {
      w->NextRow();
      // Read as signed bytes, 130 is -126, 250 is -6 and 5 stays 5, so fills of both signs pass
      // through the sign and magnitude coding.
      for (uint32_t x = 0; x < (w == &luma ? 32u : 16u); x += 8)
        enc::WriteFill(*w, w == &luma ? 130 : w == &c1 ? 5 : 250);
    }
  }
  const enc::VideoBitWriter l = luma.Finish(), a = c1.Finish(), b = c2.Finish();
  const std::vector<uint8_t> part = enc::AssembleVideoPart({nullptr, &l, &a, &b}, true);
  rig.Decode(part, kFlags | kDecodeOldLayout);
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneLuma, 130));
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma1, 5));
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma2, 250));
  // Luma skipped: chroma then starts where luma would have.
  FrameRig chromaOnly(32, 16);
  // The first chroma stream sits in the luma slot here. With luma skipped the decoder reads it as
  // chroma 1 and the next one as chroma 2; the last stream is left over.
  const std::vector<uint8_t> chromaPart = enc::AssembleVideoPart({nullptr, &a, &b, &b}, true);
  chromaOnly.Decode(chromaPart, kFlags | kDecodeOldLayout | kDecodeSkipLuma);
  EXPECT_TRUE(PlaneIs(chromaOnly, 1, kPlaneChroma1, 5));
  EXPECT_TRUE(PlaneIs(chromaOnly, 1, kPlaneChroma2, 250));
}

TEST(DecodeVideoFrame, ChromaStartsOutsideTheDataSkipTheirPlanes) {
  FrameRig rig(32, 16);
  const enc::VideoBitWriter luma = UniformPlane(32, 16, false, 10).Finish();
  const enc::VideoBitWriter chroma = UniformPlane(16, 8, false, 20).Finish();
  {
    std::vector<uint8_t> part = enc::AssembleVideoPart({nullptr, &luma, &chroma, &chroma}, false);
    // Without alpha the luma length comes first in the part, so this byte belongs to it. Luma
    // itself still decodes, because its length serves only to find chroma.
    part[2] = 0x10;  // the luma length word points past the end
    rig.Decode(part, kFlags);
    EXPECT_TRUE(PlaneIs(rig, 1, kPlaneLuma, 10));
    EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma1, 0));
  }
  {
    // Chroma 1 ends exactly at the end of the data: chroma 2 starts past it and is skipped.
    const std::vector<uint8_t> part = enc::AssembleVideoPart({nullptr, &luma, &chroma}, false);
    // A fresh rig is needed so that a 0 in chroma 2 means that this decode did not write it.
    FrameRig second(32, 16);
    second.Decode(part, kFlags);
    EXPECT_TRUE(PlaneIs(second, 1, kPlaneChroma1, 20));
    EXPECT_TRUE(PlaneIs(second, 1, kPlaneChroma2, 0));
  }
}

TEST(DecodeVideoFrame, LumaOnlyAndChromaOnlyRequestsShareOneFrame) {
  FrameRig rig(32, 16);
  const std::vector<uint8_t> part = Part(rig, false, false, 70);
  rig.Decode(part, kFlags | kDecodeSkipChroma);
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneLuma, 70));
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma1, 0));
  // There is no Flip between the two requests, so both write set 1 and together complete one
  // frame.
  rig.Decode(part, kFlags | kDecodeSkipLuma);
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma1, 71));
  EXPECT_TRUE(PlaneIs(rig, 1, kPlaneChroma2, 72));
}

TEST(DecodeVideoFrame, OneFrameMovieDecodesInPlace) {
  // A third argument of 1 gives the rig a single buffer. Decoding then writes set 0 directly, and
  // Flip leaves the current index at 0.
  FrameRig rig(16, 16, 1);
  EXPECT_EQ(rig.fb.bufferCount, 1u);
  EXPECT_EQ(rig.Decode(Part(rig, false, false, 9), kFlags, 0, false), 100u);
  rig.Flip();
  EXPECT_EQ(rig.fb.current, 0u);
  EXPECT_TRUE(PlaneIs(rig, 0, kPlaneLuma, 9));
  EXPECT_TRUE(PlaneIs(rig, 0, kPlaneChroma2, 11));
}

TEST(DecodeVideoFrame, EmptyOrTinyDataDecodesWithoutReadingOutside) {
  FrameRig rig(16, 16, 2, true);
  // Lengths 0 to 11 end inside or just after the leading words of a part, and each is tried in
  // both layouts.
  for (size_t n = 0; n < 12; ++n) {
    const std::vector<uint8_t> part(n, 0x5A);
    rig.Decode(part, kFlags | kDecodeAlphaPlane, kMovieHasAlpha);
    rig.Decode(part, kFlags | kDecodeOldLayout);
  }
}

// Damaged parts: every cut of a valid frame, and the same frame with bytes overwritten. Run under
// the address checker, any read or write outside the part, the planes or the map is caught.
TEST(DecodeVideoFrame, TruncatedAndScrambledFramesStayInsideTheirBuffers) {
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  std::mt19937 rng(21);
  for (const uint32_t flags : {kFlags, kFlags | kDecodeOldLayout}) {
    FrameRig rig(40, 24, 2, true);
    enc::PlaneWriter planes[4] = {enc::PlaneWriter(40), enc::PlaneWriter(40), enc::PlaneWriter(24),
                                  enc::PlaneWriter(24)};
    for (enc::PlaneWriter& w : planes) {
      // Three rows of five blocks cover the 40 x 24 luma and alpha planes, and each row uses five
      // different block kinds.
      for (int row = 0; row < 3; ++row) {
        w.NextRow();
        int16_t coeffs[64] = {100, 5, -3};
        const int8_t residue[64] = {4, -2, 0, 9};
        const uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        enc::WriteIntra(w, coeffs, 3);
        enc::WritePattern(w, 1, 2, rows);
        // The offset is 1 in the top row and -1 below it, so the undamaged luma and alpha blocks
        // refer to pixels inside the plane.
        enc::WriteInter(w, 0, row == 0 ? 1 : -1, coeffs, 2);
        // Four runs of 16 make up the 64 pixels of one block.
        enc::WriteRun(w, 4, {{16, true, {1}}, {16, true, {2}}, {16, true, {3}}, {16, true, {4}}});
        enc::WriteResidueBlock(w, 0, row == 0 ? 1 : -1, 20, residue);
      }
    }
    const enc::VideoBitWriter a = planes[0].Finish(), l = planes[1].Finish(),
                              c1 = planes[2].Finish(), c2 = planes[3].Finish();
    const std::vector<uint8_t> part =
        enc::AssembleVideoPart({&a, &l, &c1, &c2}, (flags & kDecodeOldLayout) != 0);
    for (size_t cut = 0; cut <= part.size(); cut += 3) {
      // The copy is exactly as long as the cut, so a read past its end leaves the allocation and
      // the address checker can see it.
      const std::vector<uint8_t> head(part.begin(), part.begin() + cut);
      rig.Decode(head, flags | kDecodeAlphaPlane, kMovieHasAlpha);
    }
    for (int round = 0; round < 300; ++round) {
      // Each round damages a new copy, so damage does not pile up. Four positions are drawn, but
      // they may coincide or receive the value they already had.
      std::vector<uint8_t> damaged = part;
      for (int k = 0; k < 4; ++k) damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
      rig.Decode(damaged, flags | (round % 2 ? kDecodeAlphaPlane : 0), kMovieHasAlpha);
      // Flipping makes the damaged picture the reference of the next round.
      rig.Flip();
    }
  }
}

}  // namespace
}  // namespace zelk
