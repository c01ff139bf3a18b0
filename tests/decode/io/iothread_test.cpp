// The IO thread's passes run here on the test's own thread, where their order is certain; the
// thread itself is tested for its start, wake-ups and stop.
#include <gtest/gtest.h>

#include "iothread_fixture.h"

namespace zelk::test {
namespace {

using iothread::BufferFullness;
using iothread::CurrentMovie;
using iothread::RunPasses;
using iothread::ShouldSwitchMovie;

TEST(IoThreadRules, FullnessOfTheReadAheadBuffer) {
  EventLog log;
  FakeMovie movie("a", &log);
  struct Case {
    uint32_t used, usable, readError, closing, suspended, fullness;
  };
  constexpr Case cases[] = {
      {0, 0, 0, 0, 0, 129},                 // nothing can be read ahead
      {100, 1000, 1, 0, 0, 129},            // read error
      {100, 1000, 0, 1, 0, 129},            // closing
      {100, 1000, 0, 0, 1, 129},            // provider suspended
      {1000, 1000, 0, 0, 0, 128},           // full
      {2000, 1000, 0, 0, 0, 128},           // more than usable
      {0, 1000, 0, 0, 0, 0},                // empty
      {999, 1000, 0, 0, 0, 127},            // rounds down
      {0x3000000, 0x4000000, 0, 0, 0, 96},  // large rings do not overflow
  };
  for (const Case& c : cases) {
    ZelkMovie* m = movie.get();
    movie.SetBuffer(c.used, c.usable);
    m->io.readError = c.readError;
    m->closing = c.closing;
    m->io.suspended = c.suspended;
    EXPECT_EQ(BufferFullness(m), c.fullness) << c.used << "/" << c.usable;
  }
}

TEST(IoThreadRules, SwitchOnlyToAClearlyEmptierMovie) {
  struct Case {
    uint32_t current, best;
    bool switches;
  };
  constexpr Case cases[] = {
      {110, 20, true}, {110, 30, false}, {103, 24, true},   {102, 24, false},
      {122, 63, true}, {121, 63, false}, {122, 64, false},  {0, 11, true},
      {129, 63, true}, {129, 64, false}, {129, 129, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShouldSwitchMovie(c.current, c.best), c.switches) << c.current << " " << c.best;
}

TEST(IoThreadWait, ReadsAPendingPacketOnceAndCopiesTheReadError) {
  EventLog log;
  FakeMovie movie("a", &log);
  ZelkMovie* m = movie.get();
  ZelkWaitFrameRead(m);
  EXPECT_EQ(movie.provider()->frameReads, 0);
  movie.MakePending(7, 5000, 1200);
  m->io.readError = 1;  // the provider failed on this read
  ZelkWaitFrameRead(m);
  ZelkWaitFrameRead(m);
  EXPECT_EQ(movie.provider()->frameReads, 1);
  EXPECT_EQ(movie.provider()->lastFrameNum, 7u);
  EXPECT_EQ(movie.provider()->lastOffset, 5000u);
  EXPECT_EQ(movie.provider()->lastDest, m->framePacket);
  EXPECT_EQ(movie.provider()->lastSize, 1200u);
  EXPECT_EQ(m->frameWindowStart, 6200u);
  EXPECT_EQ(movie.Pending(), 0u);
  EXPECT_EQ(m->readError, 1u);
}

class IoThreadPasses : public ::testing::Test {
 protected:
  // b is added last, so it heads the service list.
  void SetUp() override {
    ZelkStopIoThread();  // nothing but this test may run passes
    ServiceListAdd(a.get());
    ServiceListAdd(b.get());
  }
  EventLog log;
  FakeMovie a{"a", &log};
  FakeMovie b{"b", &log};
};

TEST_F(IoThreadPasses, PendingPacketsComeBeforeReadAhead) {
  a.MakePending(3, 100, 50);
  b.MakePending(9, 200, 60);
  a.SetBuffer(0, 0x100000);
  RunPasses();
  EXPECT_EQ(a.Pending(), 0u);
  EXPECT_EQ(b.Pending(), 0u);
  ASSERT_GE(log.events.size(), 3u);
  EXPECT_EQ(log.events[0], "read b");
  EXPECT_EQ(log.events[1], "read a");
  EXPECT_EQ(log.events[2], "idle a") << "then read-ahead for the movie served last";
  EXPECT_EQ(CurrentMovie(), a.get());
}

TEST_F(IoThreadPasses, ReadAheadGoesOnWhileTheProviderHasWork) {
  SetIoCurrentMovie(a.get());
  a.SetBuffer(0x80000, 0x100000);
  a.provider()->idleResult = 0x20000;
  std::thread stopper([&] {
    Eventually([&] { return a.provider()->idleSteps >= 5; });
    a.provider()->idleResult = 0;
  });
  RunPasses();
  stopper.join();
  EXPECT_GE(a.provider()->idleSteps, 5);
  EXPECT_EQ(b.provider()->idleSteps, 0);
}

TEST_F(IoThreadPasses, MovesToTheEmptierMovieByTheThresholds) {
  struct Case {
    uint32_t currentUsed, otherUsed, otherSuspended;
    bool moves;
  };
  constexpr Case cases[] = {
      {110, 20, 0, true},   // clearly emptier
      {110, 30, 0, false},  // 30 is not below 25, 110 not above 121
      {50, 11, 0, true},    // below 12: always
      {5, 50, 0, false},    // the current movie is itself the emptiest
      {110, 0, 1, false},   // a suspended provider is never chosen
  };
  for (const Case& c : cases) {
    SetIoCurrentMovie(a.get());
    a.SetBuffer(c.currentUsed, 128);
    b.SetBuffer(c.otherUsed, 128);
    b.get()->io.suspended = c.otherSuspended;
    a.provider()->idleSteps = b.provider()->idleSteps = 0;
    RunPasses();
    EXPECT_EQ(CurrentMovie(), c.moves ? b.get() : a.get()) << c.currentUsed << " " << c.otherUsed;
    EXPECT_EQ(b.provider()->idleSteps > 0, c.moves);
    EXPECT_GE(a.provider()->idleSteps, 1) << "the current movie reads ahead first";
  }
}

TEST_F(IoThreadPasses, AProviderReadErrorStopsServingTheMovie) {
  a.MakePending(2, 0, 10);
  a.get()->io.readError = 1;
  a.SetBuffer(0, 1000);
  RunPasses();
  EXPECT_EQ(a.provider()->frameReads, 0);
  EXPECT_EQ(a.provider()->idleSteps, 0);
  // The movie's own field, which callers read plainly, is set on the caller's thread only.
  EXPECT_EQ(a.get()->readError, 0u);
  TakeReadError(a.get());
  EXPECT_EQ(a.get()->readError, 1u);
}

TEST_F(IoThreadPasses, AMovieBusyWithItsOwnReadIsServedOnceItIsFree) {
  a.MakePending(4, 0, 10);
  ASSERT_TRUE(TryLock(&a.get()->priorityIoLock, 0));
  std::thread passes([] { RunPasses(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(a.provider()->frameReads, 0);
  ReleaseLock(&a.get()->priorityIoLock);
  passes.join();
  EXPECT_EQ(a.provider()->frameReads, 1);
  EXPECT_EQ(a.Pending(), 0u);
}

// The thread itself: started by the first user, woken per packet, stopped by the last user and
// started afresh by the next.
TEST(IoThreadLife, StartWakeAndStopWithTheUserCount) {
  EventLog log;
  FakeMovie movie("a", &log);
  ServiceListAdd(movie.get());
  auto servedAfterWake = [&](uint32_t frame) {
    movie.MakePending(frame, 0, 10);
    ZelkWakeIoThread();
    return Eventually([&] { return movie.Pending() == 0; });
  };
  ASSERT_EQ(ZelkStartIoThread(), 1);
  ASSERT_EQ(ZelkStartIoThread(), 1);
  EXPECT_TRUE(servedAfterWake(1));
  ZelkReleaseIoThread(false);
  EXPECT_TRUE(servedAfterWake(2)) << "one user is left";
  ZelkReleaseIoThread(false);
  movie.MakePending(3, 0, 10);
  ZelkWakeIoThread();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(movie.Pending(), 1u) << "the last user stopped the thread";
  ASSERT_EQ(ZelkStartIoThread(), 1);
  ZelkWakeIoThread();
  EXPECT_TRUE(Eventually([&] { return movie.Pending() == 0; }));
  ZelkReleaseIoThread(true);  // kept running for the next open
  EXPECT_TRUE(servedAfterWake(4));
  ZelkStopIoThread();
  EXPECT_EQ(movie.provider()->frameReads, 4);
}

}  // namespace
}  // namespace zelk::test
