// A movie file cut short: every frame whose packet lies wholly inside the file decodes, however
// the movie is read; the first frame that reaches past the end is the read error, and the
// picture stays that of the last whole frame.
#include <gtest/gtest.h>

#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "decode/movie_fixture.h"
#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

// Frames whose packets end at or before byte `size` of the movie.
uint32_t WholeFrames(const std::vector<uint8_t>& movie, size_t size) {
  const FileHeader h = ParseFileHeader(movie.data());
  const uint8_t* index = movie.data() + kHeaderSize + 12 * h.trackCount;
  uint32_t whole = 0;
  while (whole < h.frameCount && (GetLe32(index + 4 * (whole + 1)) & ~1u) <= size) ++whole;
  return whole;
}

// Plays until the end or the read error; the digests of the frames that were made.
std::vector<uint64_t> PlayUntilReadError(HZELK h) {
  std::vector<uint64_t> digests;
  for (uint32_t k = 0; k < h->frameCount && !h->readError; ++k) {
    if (ZelkDecodeFrameAsync(h, 0, 1)) ZelkDecodeFrameWait(h);
    if (!h->readError) digests.push_back(PictureDigest(MovieOf(h)));
    ZelkAdvanceFrame(h);
  }
  return digests;
}

TEST(TruncatedMovie, EveryWholeFrameDecodesAndTheFirstCutOneIsTheReadError) {
  StartDecodeThreads();
  PictureMovieRecipe r;
  r.width = 160;
  r.height = 120;
  r.frames = 30;
  r.tracks = 1;
  r.rawEvery = 1;  // about 45 KB a frame: a 256 KB ring streams
  const std::vector<uint8_t> bytes = MakePictureMovie(r);
  OpenPicture inMemory(r);
  const std::vector<uint64_t> all = PlayDigests(inMemory.handle(), 0, 0);

  struct Case {
    const char* name;
    uint32_t flags;
    size_t size;
  } cases[] = {
      {"whole file", 0, bytes.size()},
      {"2 bytes short", 0, bytes.size() - 2},
      {"cut at 60 %", 0, bytes.size() * 6 / 10},
      {"cut at 60 %, no IO thread", ZELK_OPEN_NO_BACKGROUND_IO, bytes.size() * 6 / 10},
      {"preloaded, 2 bytes short", ZELK_OPEN_PRELOAD, bytes.size() - 2},
      {"preloaded, cut at 60 %", ZELK_OPEN_PRELOAD, bytes.size() * 6 / 10},
  };
  for (const Case& c : cases) {
    const TempFile file(std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.size));
    ZelkSetIoBufferSize(256 * 1024);
    HZELK h = ZelkOpenMovie(file.path(), c.flags | ZELK_OPEN_IO_BUFFER_SIZE);
    ASSERT_TRUE(h) << c.name << ": " << ZelkGetError();
    EXPECT_EQ(MovieOf(h)->fileImage != nullptr, (c.flags & ZELK_OPEN_PRELOAD) != 0) << c.name;
    const uint32_t whole = WholeFrames(bytes, c.size);
    ASSERT_GT(whole, 0u) << c.name;
    const std::vector<uint64_t> made = PlayUntilReadError(h);
    EXPECT_EQ(made, std::vector<uint64_t>(all.begin(), all.begin() + whole)) << c.name;
    EXPECT_EQ(h->readError, whole < r.frames ? 1u : 0u) << c.name;
    // The frame that could not be read leaves the last whole one on show.
    EXPECT_EQ(PictureDigest(MovieOf(h)), all[whole - 1]) << c.name;
    ZelkCloseMovie(h);
  }
}

}  // namespace
}  // namespace zelk::test
