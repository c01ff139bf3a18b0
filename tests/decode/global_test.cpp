// The service list and the lock-pair protocol that the close and the service threads share.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {
namespace {

TEST(ServiceList, NewestFirstNoDuplicatesRemovalAnywhere) {
  ASSERT_TRUE(EnsureGlobals());
  auto a = std::make_unique<ZelkMovie>();
  auto b = std::make_unique<ZelkMovie>();
  auto c = std::make_unique<ZelkMovie>();
  ZelkMovie* const before = ServiceListHead();
  ServiceListAdd(a.get());
  ServiceListAdd(b.get());
  ServiceListAdd(c.get());
  ServiceListAdd(a.get());
  EXPECT_EQ(ServiceListHead(), c.get());
  EXPECT_EQ(c->nextMovie, b.get());
  EXPECT_EQ(b->nextMovie, a.get());
  EXPECT_EQ(a->nextMovie, before);
  EXPECT_EQ(a->onServiceList, 1u);

  ServiceListRemove(b.get());
  EXPECT_EQ(c->nextMovie, a.get());
  EXPECT_EQ(b->onServiceList, 0u);
  ServiceListRemove(c.get());
  EXPECT_EQ(ServiceListHead(), a.get());
  ServiceListRemove(a.get());
  EXPECT_EQ(ServiceListHead(), before);
}

// While the movie's lock is busy the taker must not sit on the list lock, or the holder, which
// wants the list lock next, would never finish.
TEST(LockPair, NeverWaitsForOneLockWhileHoldingTheOther) {
  ASSERT_TRUE(EnsureGlobals());
  NuvLock movieLock{};
  ASSERT_TRUE(NuvLockCreate(&movieLock, NUV_LOCK_TIMED));
  std::atomic<int> stage{0};
  std::atomic<bool> holderGotList{false};
  std::thread holder([&] {
    NuvLockTake(&movieLock);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holderGotList = NuvLockTry(&Globals().list, 2000) != 0;
    if (holderGotList) NuvLockRelease(&Globals().list);
    NuvLockRelease(&movieLock);
  });
  while (stage != 1) std::this_thread::yield();
  stage = 2;
  TakeListAndMovieLock(&movieLock);
  // Owned by this thread now: the other thread cannot get either.
  ReleaseListAndMovieLock(&movieLock);
  holder.join();
  EXPECT_TRUE(holderGotList);
  NuvLockDestroy(&movieLock);
}

}  // namespace
}  // namespace zelk::test
