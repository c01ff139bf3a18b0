// The async decode threads: starting them, their queues, the stop message, and several movies
// and callers sharing the threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "decode/frame/doframe_fixture.h"
#include "sdk/decode/frame/zelkasyncthread.h"

namespace zelk {
namespace {

using test::OpenPicture;
using test::PictureMovieRecipe;

TEST(AsyncThreads, StartingChecksTheNumber) {
  EXPECT_EQ(ZelkStartAsyncThread(8), 0);
  EXPECT_STREQ(AsyncError(), kMsgOutOfRange);
  ZelkStartAsyncThread(0);
  EXPECT_EQ(ZelkStartAsyncThread(0), 0);
  EXPECT_STREQ(AsyncError(), kMsgAlreadyLoaded);
  EXPECT_TRUE(AsyncThreadStarted(0));
}

TEST(AsyncThreads, RequestsToThreadsThatDoNotRunAreRefused) {
  test::StartDecodeThreads();
  OpenPicture movie(PictureMovieRecipe{});
  ASSERT_TRUE(movie.handle());
  // Thread 5 is never started by the tests.
  EXPECT_EQ(ZelkDecodeFrameAsync(movie.handle(), 5, 0), 0);
  EXPECT_STREQ(ZelkGetError(), "Invalid thread number.");
  EXPECT_EQ(movie.movie()->asyncSlot0, 0u);
  EXPECT_EQ(AsyncWakeCompletion(5), 0);
  EXPECT_EQ(AsyncWakeCompletion(9), 0);
  EXPECT_STREQ(AsyncError(), kMsgOutOfRange);

  // A bad second thread leaves the last error alone; the first part still runs.
  ZelkSetError("");
  EXPECT_EQ(ZelkDecodeFrameAsync(movie.handle(), 0, 9), 1);
  EXPECT_STREQ(AsyncError(), kMsgOutOfRange);
  EXPECT_STREQ(ZelkGetError(), "");
  EXPECT_EQ(movie.movie()->asyncSlot1, 0u);
  ZelkDecodeFrameWait(movie.handle());
  EXPECT_EQ(movie.movie()->lastDecodedFrame, 1u);
}

class AsyncQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AsyncQueueInit(&q), nullptr); }
  void TearDown() override { AsyncQueueDestroy(&q); }
  AsyncQueue q{};
};

TEST_F(AsyncQueueTest, TheLastFourBytesStayFree) {
  uint8_t block[380];
  for (uint32_t i = 0; i < sizeof block; ++i) block[i] = uint8_t(i);
  ASSERT_EQ(AsyncQueuePut(&q, block, sizeof block), 1);
  const uint32_t word = 0x11223344;
  EXPECT_EQ(AsyncQueuePut(&q, &word, 4), 0);
  EXPECT_STREQ(AsyncError(), kMsgQueueFull);
  uint8_t got[380];
  ASSERT_EQ(AsyncQueueTake(&q, got, 100, 0), 100u);
  EXPECT_EQ(std::memcmp(got, block, 100), 0);
  EXPECT_EQ(AsyncQueuePut(&q, &word, 4), 1);
}

// Messages that wrap around the ring's end come out whole and in order.
TEST_F(AsyncQueueTest, MessagesWrapAroundTheRing) {
  for (uint32_t i = 0; i < 200; ++i) {
    const uint64_t message[2] = {i, ~uint64_t(i) * 3};
    ASSERT_EQ(AsyncQueuePut(&q, message, 12), 1) << i;
    uint64_t got[2] = {};
    ASSERT_EQ(AsyncQueueTake(&q, got, 12, -1), 12u);
    EXPECT_EQ(std::memcmp(got, message, 12), 0) << i;
  }
}

TEST_F(AsyncQueueTest, AnEmptyQueueTimesOutAndABrokenOneIsReported) {
  uint32_t word;
  EXPECT_EQ(AsyncQueueTake(&q, &word, 4, 2000), 0u);
  AsyncQueue broken{};
  EXPECT_EQ(AsyncQueueTake(&broken, &word, 4, 0), 0u);
  EXPECT_STREQ(AsyncError(), kMsgBrokenQueue);
}

// Thread 7 belongs to this test alone: once stopped it cannot be started again.
TEST(AsyncThreads, AStopEndsTheThreadAfterTheRequestsBeforeIt) {
  if (AsyncThreadStarted(7)) GTEST_SKIP() << "thread 7 was stopped by an earlier run";
  ASSERT_EQ(ZelkStartAsyncThread(7), 1);
  OpenPicture movie(PictureMovieRecipe{});
  ASSERT_EQ(ZelkDecodeFrameAsync(movie.handle(), 7, 0), 1);
  StopAsyncThread(7);
  // The thread has ended; the completion of the request before the stop is waiting.
  ZelkDecodeFrameWait(movie.handle());
  EXPECT_EQ(movie.movie()->lastDecodedFrame, 1u);
  EXPECT_EQ(ZelkStartAsyncThread(7), 0);
  EXPECT_STREQ(AsyncError(), kMsgAlreadyLoaded);
}

// Both movies' requests go to thread 0; the second movie's waiter takes the first movie's
// completion first, passes it on, and both waits finish with the right pictures.
TEST(AsyncThreads, TwoMoviesOnTheSameThreads) {
  test::StartDecodeThreads();
  PictureMovieRecipe r1, r2;
  r2.width = 80;
  r2.version = 'h';
  OpenPicture a(r1), b(r2), aAlone(r1), bAlone(r2);
  const std::vector<uint64_t> aWant = test::PlayDigests(aAlone.handle(), 0, 0);
  const std::vector<uint64_t> bWant = test::PlayDigests(bAlone.handle(), 0, 0);
  for (uint32_t k = 0; k < r1.frames; ++k) {
    ASSERT_EQ(ZelkDecodeFrameAsync(a.handle(), 0, 1), 1);
    ASSERT_EQ(ZelkDecodeFrameAsync(b.handle(), 0, 1), 1);
    ZelkDecodeFrameWait(b.handle());
    ZelkDecodeFrameWait(a.handle());
    EXPECT_EQ(test::PictureDigest(a.movie()), aWant[k]) << k;
    EXPECT_EQ(test::PictureDigest(b.movie()), bWant[k]) << k;
    ZelkAdvanceFrame(a.handle());
    ZelkAdvanceFrame(b.handle());
  }
}

// More parts in flight on one thread than its completion ring holds: the thread waits for room
// instead of losing a completion, whose waiter would then wait for ever.
TEST(AsyncThreads, ManyMoviesInFlightOnOneThreadAllFinish) {
  test::StartDecodeThreads();
  constexpr int kMovies = 30;
  std::vector<std::unique_ptr<OpenPicture>> movies;
  for (int i = 0; i < kMovies; ++i)
    movies.push_back(std::make_unique<OpenPicture>(PictureMovieRecipe{}));
  for (auto& m : movies) ASSERT_EQ(ZelkDecodeFrameAsync(m->handle(), 0, 0), 1) << ZelkGetError();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the thread runs ahead
  for (auto& m : movies) ZelkDecodeFrameWait(m->handle());
  for (auto& m : movies) EXPECT_EQ(m->movie()->lastDecodedFrame, 1u);
}

// Callers on threads of their own, each playing its movie over the same two decode threads.
TEST(AsyncThreads, SeveralCallersShareTheThreads) {
  test::StartDecodeThreads();
  PictureMovieRecipe r;
  r.frames = 30;
  r.rawEvery = 3;
  OpenPicture reference(r);
  const std::vector<uint64_t> want = test::PlayDigests(reference.handle(), 0, 0);
  constexpr int kCallers = 4;
  std::vector<std::vector<uint64_t>> got(kCallers);
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      OpenPicture movie(r);
      for (int loop = 0; loop < 3; ++loop) {
        const std::vector<uint64_t> digests = test::PlayDigests(movie.handle(), c & 1, (c + 1) & 1);
        got[c].insert(got[c].end(), digests.begin(), digests.end());
      }
    });
  }
  for (std::thread& t : callers) t.join();
  for (int c = 0; c < kCallers; ++c) {
    ASSERT_EQ(got[c].size(), 3 * want.size());
    for (size_t k = 0; k < got[c].size(); ++k)
      EXPECT_EQ(got[c][k], want[k % want.size()]) << "caller " << c << " frame " << k;
  }
}

// Waiting in slices: a slice that runs out while a large frame decodes is no error.
TEST(AsyncThreads, AWaitCopiesNoStaleErrorWhileItWaits) {
  test::StartDecodeThreads();
  PictureMovieRecipe r;
  r.width = 640;
  r.height = 480;
  r.rawEvery = 1;
  r.frames = 3;
  OpenPicture movie(r);
  // Wake-ups that earlier tests left in the completion queues would count as takes that carried
  // no data, which do copy the async error; start from empty queues.
  for (uint32_t n = 0; n < 2; ++n) {
    AsyncCompletion none;
    bool timedOut = false;
    while (!timedOut) AsyncQueueTake(AsyncCompletionQueue(n), &none, sizeof none, 0, &timedOut);
  }
  SetAsyncError(kMsgAlreadyLoaded);
  ZelkSetError("");
  test::PlayDigests(movie.handle(), 0, 1);
  EXPECT_STREQ(ZelkGetError(), "");
}

// Closing a movie whose parts are still queued waits for them before anything is freed.
TEST(AsyncThreads, ClosingWaitsForPartsInFlight) {
  test::StartDecodeThreads();
  PictureMovieRecipe r;
  r.width = 320;
  r.height = 240;
  r.rawEvery = 1;
  const std::vector<uint8_t> bytes = test::MakePictureMovie(r);
  for (int i = 0; i < 20; ++i) {
    HZELK h = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_TRUE(h);
    ASSERT_EQ(ZelkDecodeFrameAsync(h, 0, 1), 1);
    ZelkCloseMovie(h);
  }
}

}  // namespace
}  // namespace zelk
