// The counting semaphore under the async queues: its maximum, timed waits and wake-ups across
// threads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/nuvsemaphore.h"

namespace {

class SemaphoreTest : public ::testing::Test {
 protected:
  void TearDown() override { NuvSemaphoreDestroy(&s); }
  NuvSemaphore s{};
};

TEST_F(SemaphoreTest, CountsUpToItsMaximum) {
  ASSERT_EQ(NuvSemaphoreCreate(&s, 1, 3), 1);
  EXPECT_EQ(NuvSemaphoreRelease(&s, 2), 1);
  // The refused release adds nothing: exactly the three waits below succeed before the count is
  // used up.
  EXPECT_EQ(NuvSemaphoreRelease(&s, 1), 0);  // would be 4
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NuvSemaphoreWait(&s, 0), 1) << i;
  EXPECT_EQ(NuvSemaphoreWait(&s, 0), 0);
  NuvSemaphore bad{};
  EXPECT_EQ(NuvSemaphoreCreate(&bad, 2, 1), 0);
}

TEST_F(SemaphoreTest, ATimedWaitEndsNoEarlierThanItsTime) {
  ASSERT_EQ(NuvSemaphoreCreate(&s, 0, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NuvSemaphoreWait(&s, 30), 0);
  // Only the lower bound is checked, since a busy machine may wake the thread later.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(SemaphoreTest, AWaitForEverWakesOnARelease) {
  ASSERT_EQ(NuvSemaphoreCreate(&s, 0, 8), 1);
  std::thread waiter([this] {
    EXPECT_EQ(NuvSemaphoreWait(&s, NUV_WAIT_FOREVER), 1);
    EXPECT_EQ(NuvSemaphoreWait(&s, NUV_WAIT_FOREVER), 1);
  });
  // The pause makes it likely that the waiter already blocks, but the result doesn't depend on it:
  // a release that comes first leaves its count for the waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(NuvSemaphoreRelease(&s, 2), 1);
  waiter.join();
  // Both units went to the waiter's two waits.
  EXPECT_EQ(NuvSemaphoreWait(&s, 0), 0);
}

}  // namespace
