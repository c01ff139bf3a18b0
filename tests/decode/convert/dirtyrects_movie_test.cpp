// Dirty rectangles of frames decoded from a movie made by our own writer.
#include <gtest/gtest.h>

#include <functional>

#include "decode/frame/doframe_fixture.h"
#include "tests/decode/convert/dirtyrects_fixture.h"

namespace zelk::testing {
namespace {

using Rects = std::vector<ZelkRect>;
using Painted = std::function<bool(uint32_t bx, uint32_t by)>;

// A plane of 8x8 blocks: those that `painted` names get a fill, the rest keep the last frame.
enc::VideoBitWriter Plane(uint32_t width, uint32_t height, const Painted& painted) {
  enc::PlaneWriter w(width, false);
  for (uint32_t by = 0; by < height / 8; ++by) {
    w.NextRow();
    for (uint32_t bx = 0; bx < width / 8; ++bx) {
      if (painted(bx, by)) {
        enc::WriteFill(w, uint8_t(40 + bx * 7 + by * 3));
      } else {
        enc::WriteSkip(w);
      }
    }
  }
  return w.Finish();
}

// 100 x 64: a key frame, a frame that repaints two luma blocks (8x8 block (2, 1) and the
// right-hand (12, 7), in 16x16 areas (1, 0) and (6, 3)), and a frame that repaints nothing.
std::vector<uint8_t> TwoChangesMovie() {
  const uint32_t lumaW = 104, lumaH = 64, chromaW = 56, chromaH = 32;
  const Painted all = [](uint32_t, uint32_t) { return true; };
  const Painted none = [](uint32_t, uint32_t) { return false; };
  const Painted two = [](uint32_t bx, uint32_t by) {
    return (bx == 2 && by == 1) || (bx == 12 && by == 7);
  };
  enc::MovieSpec layout;
  layout.width = 100;
  layout.height = 64;
  enc::ContainerWriter writer(layout);
  for (const Painted* luma : {&all, &two, &none}) {
    const bool key = luma == &all;
    const enc::VideoBitWriter y = Plane(lumaW, lumaH, *luma);
    const enc::VideoBitWriter c1 = Plane(chromaW, chromaH, key ? all : none);
    const enc::VideoBitWriter c2 = Plane(chromaW, chromaH, key ? all : none);
    enc::VideoPlanes planes;
    planes.luma = &y;
    planes.chroma1 = &c1;
    planes.chroma2 = &c2;
    enc::FrameSpec f;
    f.key = key;
    f.video = enc::AssembleVideoPart(planes, false);
    writer.AddFrame(f);
  }
  return writer.Finish();
}

void DecodeCurrentFrame(HZELK h) {
  ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 0), 1) << ZelkGetError();
  ZelkDecodeFrameWait(h);
}

Rects DirtyRectsOf(HZELK h) {
  const int32_t count = ZelkGetDirtyRects(h, 0);
  return Rects(ZelkDirtyRects(h), ZelkDirtyRects(h) + count);
}

TEST(DirtyRectsMovie, FollowTheDecodedChanges) {
  test::StartDecodeThreads();
  const std::vector<uint8_t> bytes = TwoChangesMovie();
  HZELK h = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(h, nullptr) << ZelkGetError();
  // Frame 1 was decoded without a map: the whole picture, and tracking starts.
  DecodeCurrentFrame(h);
  EXPECT_EQ(DirtyRectsOf(h), (Rects{{0, 0, 100, 64}}));
  EXPECT_NE(MovieOf(h)->changeMapA, nullptr);
  ZelkAdvanceFrame(h);
  DecodeCurrentFrame(h);
  const Rects changed{{16, 0, 16, 16}, {96, 48, 4, 16}};
  EXPECT_EQ(DirtyRectsOf(h), changed);
  EXPECT_EQ(DirtyRectsOf(h), changed);
  ZelkAdvanceFrame(h);
  DecodeCurrentFrame(h);
  EXPECT_EQ(DirtyRectsOf(h), Rects{});
  ZelkCloseMovie(h);
}

}  // namespace
}  // namespace zelk::testing
