// The options set before an open: which ones every open consumes, and when the track request is.
#include <gtest/gtest.h>

#include <utility>

#include "decode/memory_provider.h"
#include "decode/movie_fixture.h"
#include "sdk/decode/zelkopen.h"

namespace zelk::test {
namespace {

constexpr char kMissing[] = "/nonexistent/zelk/movie.zlk";

// Each value differs from what a reset leaves, the track ids included, so a setting that an open
// did not consume shows up.
void SetEveryOption() {
  static const uint32_t ids[2] = {3, 0};
  ZelkSetFileOffset(1234);
  ZelkSetFrameRate(50, 2);
  ZelkSetIoBufferSize(0x80000);
  ZelkSetSimulate(100000);
  ZelkSetSoundTracks(2, ids);
  ZelkSetIoProvider(MemoryProviderOpen);
}

void ExpectResetExceptTracks(const ZelkOpenOptions& o) {
  EXPECT_EQ(o.startOffset, 0u);
  EXPECT_EQ(o.frameRate, 0xFFFFFFFFu);
  EXPECT_EQ(o.frameRateDiv, 2u);  // kept
  EXPECT_EQ(o.ioBufferSize, 0xFFFFFFFFu);
  EXPECT_EQ(o.simulateRate, 0xFFFFFFFFu);
  EXPECT_EQ(o.providerOpen, nullptr);
  // The divisor outlives the open, so it is put back to 1 for the tests that follow.
  ZelkSetFrameRate(0xFFFFFFFF, 1);
}

TEST(PendingOptions, AnOpenFailingBeforeMemoryKeepsOnlyTheTrackRequest) {
  SetEveryOption();
  EXPECT_EQ(ZelkOpenMovie(kMissing, 0), nullptr);
  const ZelkOpenOptions o = TakePendingOptions();
  ExpectResetExceptTracks(o);
  ASSERT_EQ(o.trackRequestCount, 2u);
  EXPECT_EQ(o.trackRequestIds[0], 3u);
  EXPECT_EQ(o.trackRequestIds[1], 0u);
  // The failed open left the request pending; it is dropped here so that it does not reach another
  // test's open.
  ResetPendingTrackRequest(o.trackRequestSerial);
}

TEST(PendingOptions, AnOpenThatAllocatedResetsTheTrackRequestEvenWhenItFails) {
  std::vector<uint8_t> damaged = MakeMovie(MovieRecipe{});
  // The word at 48 becomes the word at 44 with its lowest bit cleared, so it cannot be the larger
  // of the two.
  PutLe32(damaged, 44 + 4, GetLe32(damaged.data() + 44) & ~1u);  // bad index, found after memory
  const std::vector<uint8_t> good = MakeMovie(MovieRecipe{});
  for (const std::vector<uint8_t>* movie : {&std::as_const(damaged), &good}) {
    SetEveryOption();
    HZELK h = ZelkOpenMovie(movie->data(), ZELK_OPEN_FROM_MEMORY);
    EXPECT_EQ(h != nullptr, movie == &good);
    ZelkCloseMovie(h);
    const ZelkOpenOptions o = TakePendingOptions();
    ExpectResetExceptTracks(o);
    // A reset request is not empty: it asks for one track, id 0.
    EXPECT_EQ(o.trackRequestCount, 1u);
    EXPECT_EQ(o.trackRequestIds[0], 0u);
  }
}

// Options only count with their flag, and an earlier open has consumed them.
TEST(PendingOptions, TakeEffectOnlyWithTheirFlagAndOnlyOnce) {
  const std::vector<uint8_t> movie = MakeMovie(MovieRecipe{});
  ZelkSetFrameRate(50, 1);
  // Without the flag the movie's own 25 stands, yet this open uses up the pending 50, so the
  // flagged open after it finds no rate to apply and gives 25 too.
  HZELK h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->frameRate, 25u);
  ZelkCloseMovie(h);
  h = ZelkOpenMovie(movie.data(), ZELK_OPEN_FROM_MEMORY | ZELK_OPEN_FRAME_RATE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->frameRate, 25u);
  ZelkCloseMovie(h);
  ZelkSetFrameRate(0xFFFFFFFF, 1);
}

TEST(PendingOptions, TrackRequestIsCutToThirtyTwoIds) {
  uint32_t ids[40];
  for (uint32_t i = 0; i < 40; ++i) ids[i] = i;
  ZelkSetSoundTracks(40, ids);
  const ZelkOpenOptions o = TakePendingOptions();
  // The first 32 ids survive in order; 32 to 39 are dropped.
  EXPECT_EQ(o.trackRequestCount, 32u);
  EXPECT_EQ(o.trackRequestIds[31], 31u);
  ResetPendingTrackRequest(o.trackRequestSerial);
}

}  // namespace
}  // namespace zelk::test
