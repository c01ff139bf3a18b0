// The calls a library user decodes with: the synchronous decode, the planes of the current
// picture and the track queries.
#include <gtest/gtest.h>

#include <cstring>

#include "decode/frame/doframe_fixture.h"

namespace zelk::test {
namespace {

// The same movie decoded frame by frame on the caller's thread and on the async threads shows
// the same pictures.
TEST(PublicDecode, SynchronousDecodeMatchesTheThreads) {
  StartDecodeThreads();
  PictureMovieRecipe r;
  r.rawEvery = 4;
  OpenPicture threads(r), caller(r);
  const std::vector<uint64_t> expected = PlayDigests(threads.handle(), 0, 1);
  for (uint32_t k = 0; k < r.frames; ++k) {
    ASSERT_EQ(ZelkDecodeFrame(caller.handle()), 1) << ZelkGetError();
    EXPECT_EQ(ZelkDecodeFrame(caller.handle()), 1) << "a decoded frame is left alone";
    EXPECT_EQ(PictureDigest(caller.movie()), expected[k]) << k;
    ZelkAdvanceFrame(caller.handle());
  }
  EXPECT_EQ(ZelkDecodeFrame(nullptr), 0);
}

// Planes by their public names: U and V the right way round in every layout, grey chroma and
// an alpha plane that was not asked for are reported as not decoded.
TEST(PublicDecode, PlanesAreNamedAsTheyShow) {
  struct Case {
    char version;
    bool grey, alpha;
    uint32_t openFlags;
    uint32_t uPlane, vPlane;  // the stored planes behind U and V
  } cases[] = {
      {'i', false, false, 0, kPlaneChroma2, kPlaneChroma1},
      {'g', false, false, 0, kPlaneChroma1, kPlaneChroma2},
      {'i', true, true, 0, 0, 0},
      {'i', false, true, ZELK_OPEN_ALPHA, kPlaneChroma2, kPlaneChroma1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    PictureMovieRecipe r;
    r.version = c.version;
    r.width = 50;
    r.height = 34;
    r.grey = c.grey;
    r.alpha = c.alpha;
    OpenPicture movie(r, c.openFlags);
    ASSERT_TRUE(movie.handle());
    ASSERT_EQ(ZelkDecodeFrame(movie.handle()), 1);
    const FrameBuffers& fb = *movie.movie()->frameBuffers;
    const PlaneSet& set = fb.sets[fb.current];
    ZelkPlane p;
    ASSERT_EQ(ZelkGetPlane(movie.handle(), ZELK_PLANE_Y, &p), 1);
    EXPECT_EQ(p.pixels, set.planes[kPlaneLuma].pixels);
    EXPECT_EQ(p.width, 50u);
    EXPECT_EQ(p.height, 34u);
    const bool chroma = ZelkGetPlane(movie.handle(), ZELK_PLANE_U, &p);
    EXPECT_EQ(chroma, !c.grey);
    EXPECT_EQ(p.width, 25u);
    EXPECT_EQ(p.height, 17u);
    if (chroma) {
      EXPECT_EQ(p.pixels, set.planes[c.uPlane].pixels);
      EXPECT_EQ(p.pitch, set.planes[c.uPlane].pitch);
      ZelkGetPlane(movie.handle(), ZELK_PLANE_V, &p);
      EXPECT_EQ(p.pixels, set.planes[c.vPlane].pixels);
    }
    const bool alpha = ZelkGetPlane(movie.handle(), ZELK_PLANE_ALPHA, &p);
    EXPECT_EQ(alpha, (c.openFlags & ZELK_OPEN_ALPHA) != 0);
    EXPECT_EQ(alpha ? p.pixels != nullptr : p.pixels == nullptr, true);
    EXPECT_EQ(ZelkGetPlane(movie.handle(), 4, &p), 0);
  }
}

TEST(PublicDecode, TracksOfTheFileAndOfThePlay) {
  PictureMovieRecipe r;
  r.tracks = 3;
  ASSERT_EQ(ZelkUseNullSound(), 1);
  const uint32_t wanted[] = {2, 0};
  ZelkSetSoundTracks(2, wanted);
  OpenPicture movie(r, ZELK_OPEN_TRACKS);
  ASSERT_TRUE(movie.handle());
  EXPECT_EQ(ZelkGetTrackCount(movie.handle()), 3u);
  ASSERT_EQ(ZelkGetPlayingTrackCount(movie.handle()), 2u);
  ZelkTrackInfo info;
  for (uint32_t t = 0; t < 3; ++t) {
    ASSERT_EQ(ZelkGetTrackInfo(movie.handle(), t, &info), 1);
    EXPECT_EQ(info.id, t);
    EXPECT_EQ(info.rate, kTrackRate);
    EXPECT_EQ(info.playing, t == 2 ? 0u : t == 0 ? 1u : ZELK_NOT_PLAYING) << t;
  }
  EXPECT_EQ(ZelkGetTrackInfo(movie.handle(), 3, &info), 0);
  ASSERT_EQ(ZelkGetPlayingTrackInfo(movie.handle(), 0, &info), 1);
  EXPECT_EQ(info.id, 2u);
  EXPECT_EQ(info.playing, 0u);
  EXPECT_EQ(ZelkGetPlayingTrackInfo(movie.handle(), 2, &info), 0);
}

}  // namespace
}  // namespace zelk::test
