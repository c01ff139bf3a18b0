// Allocations that fail on purpose (the allocator's test hook): a failed allocation anywhere in a
// playback is an answer (an error text, a dropped track, a frame not made), never a crash, a leak
// or a hang.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "decode/movie_fixture.h"
#include "decode/sound/audio_open_fixture.h"
#include "platform/nuvmem.h"
#include "sdk/decode/zelkmovie.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

#if ZELK_ALLOC_FAILURES

// Fails allocations for one scope.
class FailingAllocations {
 public:
  FailingAllocations(uint64_t first, uint64_t count) { NuvAllocFailures(first, count); }
  ~FailingAllocations() { NuvAllocFailures(0, 0); }
};

// A decode thread's buffers grow with the widest picture it has decoded. A picture wider than
// any before needs more; when that fails, the frame is not made and the next one can be.
TEST(AllocationFailures, ADecodeThreadThatCannotGrowItsBuffersFailsOnlyThatFrame) {
  StartDecodeThreads();
  PictureMovieRecipe r;
  r.width = 4096;
  r.height = 16;
  r.frames = 2;
  r.keyEvery = 1;
  OpenPicture movie(r);
  ASSERT_TRUE(movie.handle()) << ZelkGetError();
  HZELK h = movie.handle();
  const uint64_t blank = PictureDigest(movie.movie());
  {
    FailingAllocations failing(1, UINT64_MAX);
    ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 1), 1);
    EXPECT_EQ(ZelkDecodeFrameWait(h), 0);
  }
  EXPECT_STREQ(ZelkGetError(), "Out of memory.");
  EXPECT_EQ(PictureDigest(movie.movie()), blank);
  ZelkAdvanceFrame(h);
  ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 1), 1);
  EXPECT_EQ(ZelkDecodeFrameWait(h), 1);
  OpenPicture reference(r);
  EXPECT_EQ(PictureDigest(movie.movie()), PlayDigests(reference.handle(), 0, 0)[1]);
}

struct Heard {
  uint64_t bytes = 0;
  uint64_t sum = 0;
};

void Listen(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes) {
  auto& heard = *static_cast<Heard*>(context);
  heard.bytes += bytes;
  for (uint32_t i = 0; i < bytes; ++i) heard.sum = heard.sum * 31 + pcm[i] + track;
}

// Open, decode on two threads with conversion, drain the sound, close. False when the open
// failed, which may only be for memory.
bool PlayThrough(const char* path, Heard* heard) {
  static const uint32_t ids[2] = {0, 1};
  ZelkSetSoundTracks(2, ids);
  HZELK h = ZelkOpenMovie(path, ZELK_OPEN_TRACKS);
  if (!h) {
    EXPECT_STREQ(ZelkGetError(), "Out of memory.");
    return false;
  }
  std::vector<uint32_t> pixels(size_t(h->width) * h->height);
  for (uint32_t k = 0; k < h->frameCount; ++k) {
    if (ZelkDecodeFrameAsync(h, 0, 1)) ZelkDecodeFrameWait(h);
    ZelkConvertFrame(h, pixels.data(), int32_t(h->width * 4), h->height, h->width, h->height,
                     ZELK_XRGB32);
    ZelkGetDirtyRects(h, 0);
    ZelkDrainSound(h, Listen, heard);
    ZelkAdvanceFrame(h);
  }
  ZelkCloseMovie(h);
  return true;
}

TEST(AllocationFailures, EveryAllocationOfAPlaybackMayFail) {
  StartDecodeThreads();
  ASSERT_EQ(ZelkUseNullSound(), 1);
  const SoundMovie sound = MakeSoundMovie(
      {{22050, 1, enc::AudioVariant::Dct, 0}, {44100, 2, enc::AudioVariant::Rdft, 1}}, 8);
  const TempFile file(sound.bytes);
  Heard clean;
  NuvAllocFailures(0, 0);
  ASSERT_TRUE(PlayThrough(file.path(), &clean));
  const uint64_t calls = NuvAllocCalls();
  ASSERT_GT(calls, 3u);
  ASSERT_GT(clean.bytes, 0u);
  uint32_t opened = 0;
  for (uint64_t n = 1; n <= calls; ++n) {
    Heard heard;
    {
      FailingAllocations failing(n, 1);
      opened += PlayThrough(file.path(), &heard);
    }
    EXPECT_LE(heard.bytes, clean.bytes) << "allocation " << n;
  }
  EXPECT_GT(opened, 0u);
  Heard again;
  ASSERT_TRUE(PlayThrough(file.path(), &again));
  EXPECT_EQ(again.bytes, clean.bytes);
  EXPECT_EQ(again.sum, clean.sum);
}

#else
TEST(AllocationFailures, NeedTheHook) {
  GTEST_SKIP() << "built without ZELK_ALLOC_FAILURES";
}
#endif

}  // namespace
}  // namespace zelk::test
