/*
 * Runs the same checks over three kinds of lock, then one more on the kernel kind alone. The
 * fixture creates a lock before each test and destroys it afterwards. Because the locks are
 * reentrant, the owner's own tries prove nothing about exclusion. The tests therefore try from a
 * second thread through Elsewhere, or let a Holder keep the lock on its thread while the test's
 * thread tries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/nuvlock.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class NuvLockKinds : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override { ASSERT_EQ(NuvLockCreate(&lock_, GetParam()), 1); }
  void TearDown() override {
    NuvLockDestroy(&lock_);
    EXPECT_EQ(lock_.flags, 0u);
  }
  // Runs `body` on another thread and waits for it.
  template <typename Body>
  static void Elsewhere(Body body) {
    // Joining at once keeps the caller's locals valid for the body and puts its checks in order
    // with the caller's.
    std::thread(body).join();
  }
  // Zeroed because TearDown runs even after the ASSERT in SetUp fails, and it hands this lock to
  // NuvLockDestroy.
  NuvLock lock_{};
};

// Another thread holds the lock until Let() (or, with a delay, until that much time has passed).
// It signals through a mutex and a condition variable: the standard library's atomic waits hang
// under Wine.
class Holder {
 public:
  // Returns only once the thread has the lock, so the caller's first try meets a held lock. The
  // default holdFor, milliseconds::max(), stands for "until Let()" and is never slept on.
  explicit Holder(NuvLock* lock, milliseconds holdFor = milliseconds::max()) {
    thread_ = std::thread([this, lock, holdFor] {
      NuvLockTake(lock);
      Set(&held_);
      if (holdFor == milliseconds::max()) {
        WaitFor(&go_);
      } else {
        std::this_thread::sleep_for(holdFor);
      }
      NuvLockRelease(lock);
    });
    WaitFor(&held_);
  }
  void Let() { Set(&go_); }
  ~Holder() {
    // Without this the join would wait forever for a thread that nobody had let go. Calling it
    // twice does no harm.
    Let();
    thread_.join();
  }

 private:
  void Set(bool* flag) {
    // Setting the flag under the mutex means a waiter cannot miss the change between testing the
    // flag and going to sleep.
    std::lock_guard<std::mutex> hold(mutex_);
    *flag = true;
    changed_.notify_all();
  }
  void WaitFor(bool* flag) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [flag] { return *flag; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  // Both flags are guarded by mutex_ and only go from false to true, so a Let() that comes before
  // the thread waits still counts.
  bool held_ = false;
  bool go_ = false;
  std::thread thread_;
};

TEST_P(NuvLockKinds, RecordsItsKind) {
  const uint32_t kind = GetParam();
  EXPECT_EQ(lock_.flags,
            kind | (kind == NUV_LOCK_KERNEL ? NUV_LOCK_IS_KERNEL : NUV_LOCK_IS_SECTION));
}

TEST_P(NuvLockKinds, IsReentrantForItsOwnerAndExcludesOthers) {
  NuvLockTake(&lock_);
  EXPECT_EQ(NuvLockTry(&lock_, 0), 1);
  // The owner gets in at once even with an endless wait. With the take and the try before it, the
  // lock is now held three times and needs three releases.
  EXPECT_EQ(NuvLockTry(&lock_, NUV_WAIT_FOREVER), 1);
  Elsewhere([&] { EXPECT_EQ(NuvLockTry(&lock_, 0), 0); });
  NuvLockRelease(&lock_);
  NuvLockRelease(&lock_);
  Elsewhere([&] { EXPECT_EQ(NuvLockTry(&lock_, 0), 0); });  // still held once
  NuvLockRelease(&lock_);
  Elsewhere([&] {
    EXPECT_EQ(NuvLockTry(&lock_, 0), 1);
    NuvLockRelease(&lock_);
  });
}

TEST_P(NuvLockKinds, TryGivesUpWhenTheTimeRunsOut) {
  Holder holder(&lock_);
  EXPECT_EQ(NuvLockTry(&lock_, 0), 0);
  for (uint32_t wait : {1u, 40u}) {
    const auto start = steady_clock::now();
    EXPECT_EQ(NuvLockTry(&lock_, wait), 0);
    // Only the lower bound is checked, since a busy system may wake the thread late.
    EXPECT_GE(steady_clock::now() - start, milliseconds(wait)) << wait;
  }
}

TEST_P(NuvLockKinds, TimedTryOwnsTheLockOnceItIsReleased) {
  for (uint32_t wait : {5000u, NUV_WAIT_FOREVER}) {
    {
      // The holder lets go after 30 ms, well inside the 5000 ms wait, so the try has to sleep and
      // be woken.
      Holder holder(&lock_, milliseconds(30));
      EXPECT_EQ(NuvLockTry(&lock_, wait), 1) << wait;
    }
    // The holder's thread has been joined by now, so a refusal here can only mean that this thread
    // owns the lock.
    Elsewhere([&] { EXPECT_EQ(NuvLockTry(&lock_, 0), 0); });
    NuvLockRelease(&lock_);
  }
}

TEST_P(NuvLockKinds, ExcludesUnderContention) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  uint64_t counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Odd threads block in a take while even ones retry with a 1 ms limit, so both ways in
        // compete for the same lock.
        if (t % 2) {
          NuvLockTake(&lock_);
        } else {
          while (!NuvLockTry(&lock_, 1)) {
          }
        }
        // The counter is deliberately not atomic: two threads inside at once could lose an
        // addition, and the sum would miss 4 * 20000 = 80000.
        counter = counter + 1;
        NuvLockRelease(&lock_);
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, uint64_t{kThreads} * kRounds);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, NuvLockKinds,
                         ::testing::Values(NUV_LOCK_FAST, NUV_LOCK_TIMED, NUV_LOCK_KERNEL),
                         [](const auto& info) {
                           return info.param == NUV_LOCK_FAST    ? "Fast"
                                  : info.param == NUV_LOCK_TIMED ? "Timed"
                                                                 : "Kernel";
                         });

TEST(NuvLock, AKernelLockWhoseOwnerEndedPassesToTheNextTaker) {
  NuvLock lock{};
  ASSERT_EQ(NuvLockCreate(&lock, NUV_LOCK_KERNEL), 1);
  // The thread ends while holding the lock twice.
  std::thread([&] {
    NuvLockTake(&lock);
    NuvLockTake(&lock);
  }).join();
  EXPECT_EQ(NuvLockTry(&lock, 5000), 1);
  // One release is enough for the next thread to get in, so the ended owner's two holds were not
  // passed on with the lock.
  NuvLockRelease(&lock);
  std::thread([&] {
    EXPECT_EQ(NuvLockTry(&lock, 0), 1);
    NuvLockRelease(&lock);
  }).join();
  NuvLockDestroy(&lock);
}

}  // namespace
