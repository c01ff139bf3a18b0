/*
 * Checks NuvThread's creation, joining, release, naming, stack size and placement through the
 * record's fields and the count of live threads. An entry gets a single uintptr_t, so a test
 * passes the address of a Gate or of a struct that holds the record and the results; that object
 * has to outlive the thread. Where a thread must still be running, it waits at a Gate until the
 * test opens it. Tests that check the live count take it first and compare with that, so threads
 * that already exist do not disturb them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "environment.h"
#include "platform/nuvcpu.h"
#include "platform/nuvthread.h"
#include "platform/nuvthreadcount.h"
#include "platform/thread_probe.h"

namespace {

using namespace zelk::test;

// The joinState expected once a record is released; a finished thread that nobody joined has 0,
// and a failed creation leaves 1.
constexpr int32_t kReleased = -1;

// A gate that thread entries wait at until the test opens it. A mutex and a condition variable:
// the standard library's atomic waits hang under Wine.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::atomic<uint32_t> arrived{0};
  void Open() {
    // The flag changes under the mutex: otherwise a thread could find the gate closed, miss the
    // notification and then sleep for good.
    std::lock_guard<std::mutex> hold(mutex);
    open = true;
    opened.notify_all();
  }
  void Pass() {
    // Counted before the wait, so a test can tell that the entry is running. The thread may not be
    // asleep yet, but an early Open is not lost, since the wait checks the flag first.
    arrived.fetch_add(1);
    std::unique_lock<std::mutex> hold(mutex);
    opened.wait(hold, [this] { return open; });
  }
};

uint32_t WaitAtGate(uintptr_t gate) {
  reinterpret_cast<Gate*>(gate)->Pass();
  return 0;
}

uint32_t ReturnAtOnce(uintptr_t) {
  return 7;
}

// Polls `done` for up to five seconds.
template <typename Done>
bool Eventually(Done done) {
  // The steady clock keeps the limit independent of changes to the system time. A condition that
  // never comes true fails the test instead of hanging it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

void ExpectReleased(const NuvThread& thread) {
  EXPECT_EQ(thread.joinState.load(), kReleased);
  EXPECT_EQ(thread.handle.load(), -1);
  // Bit 0 is set while the entry runs: 1 for a running thread, 3 for one detached while running.
  // The other bits are left open here.
  EXPECT_EQ(thread.state.load() & 1, 0);
}

// The plain fields are written by the thread and read by the test only after the join, which
// orders the two.
struct Seen {
  NuvThread thread;
  uintptr_t value = 0;
  std::string name;
};

uint32_t RecordWhatTheThreadSees(uintptr_t seen) {
  auto* s = reinterpret_cast<Seen*>(seen);
  s->value = seen;
  s->name = ThisThreadName();
  return 0;
}

TEST(NuvThread, RunsTheEntryNamedAndJoinReleasesIt) {
  const uint32_t live = NuvLiveThreadCount();
  auto seen = std::make_unique<Seen>();
  ASSERT_EQ(NuvThreadCreate(&seen->thread, RecordWhatTheThreadSees, 0x8000,
                            reinterpret_cast<uintptr_t>(seen.get()), "Zelk Test Thread Long"),
            1);
  EXPECT_NE(seen->thread.threadId, 0u);
  EXPECT_LT(seen->thread.slot, 64u);
  // A thread counts from its creation until its release, not until its entry returns, so this
  // holds even if the entry has already finished.
  EXPECT_EQ(NuvLiveThreadCount(), live + 1);
  NuvThreadJoin(&seen->thread);
  ExpectReleased(seen->thread);
  EXPECT_EQ(NuvLiveThreadCount(), live);
  EXPECT_EQ(seen->value, reinterpret_cast<uintptr_t>(seen.get()));
  // The name has 21 characters, so where 15 are kept, "Zelk Test Threa" is expected.
  EXPECT_EQ(seen->name, KeptThreadName("Zelk Test Thread Long"));

  NuvThread second;
  ASSERT_EQ(NuvThreadCreate(&second, ReturnAtOnce, 0, 0, nullptr), 1);
  EXPECT_GT(second.uniqueId, seen->thread.uniqueId);
  NuvThreadJoin(&second);
}

TEST(NuvThread, NamingIsSwitchedOffByTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process decides the naming mode anew
  SetEnvironment("NUV_NO_SET_THREAD_NAMES", "1");
  // The child's memory is out of the parent's reach, so the exit code carries the result: 1 if the
  // name was applied, 0 if not.
  EXPECT_EXIT(
      {
        auto seen = std::make_unique<Seen>();
        NuvThreadCreate(&seen->thread, RecordWhatTheThreadSees, 0,
                        reinterpret_cast<uintptr_t>(seen.get()), "Unnamed");
        NuvThreadJoin(&seen->thread);
        std::exit(seen->name == "Unnamed" ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  SetEnvironment("NUV_NO_SET_THREAD_NAMES", nullptr);
}

TEST(NuvThread, JoinWaitsForARunningThread) {
  Gate gate;
  NuvThread thread;
  ASSERT_EQ(NuvThreadCreate(&thread, WaitAtGate, 0, reinterpret_cast<uintptr_t>(&gate), "gate"), 1);
  std::atomic<bool> joined{false};
  // The join blocks, so it runs on a thread of its own while the test watches `joined`.
  std::thread joiner([&] {
    NuvThreadJoin(&thread);
    joined = true;
  });
  ASSERT_TRUE(Eventually([&] { return gate.arrived.load() == 1; }));
  // Gives a join that does not wait the time to return and be noticed. A slow machine cannot make
  // the check below fail wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(joined);
  EXPECT_EQ(thread.state.load(), 1);
  gate.Open();
  joiner.join();
  ExpectReleased(thread);
}

TEST(NuvThread, JoiningAFinishedThreadReleasesItAtOnce) {
  const uint32_t live = NuvLiveThreadCount();
  NuvThread thread;
  ASSERT_EQ(NuvThreadCreate(&thread, ReturnAtOnce, 0, 0, nullptr), 1);
  ASSERT_TRUE(Eventually([&] { return thread.state.load() == 0; }));
  EXPECT_EQ(thread.joinState.load(), 0);
  EXPECT_EQ(NuvLiveThreadCount(), live + 1);  // finished but not released
  NuvThreadJoin(&thread);
  ExpectReleased(thread);
  EXPECT_EQ(NuvLiveThreadCount(), live);
  NuvThreadJoin(&thread);  // a second join or release changes nothing
  NuvThreadRelease(&thread);
  EXPECT_EQ(NuvLiveThreadCount(), live);
}

// stateAfterJoin starts at -2, so a join that never returned cannot pass for the expected 3.
struct SelfJoin {
  NuvThread thread;
  Gate gate;
  std::atomic<int32_t> stateAfterJoin{-2};
};

uint32_t WaitThenJoinSelf(uintptr_t value) {
  auto* s = reinterpret_cast<SelfJoin*>(value);
  s->gate.Pass();
  NuvThreadJoin(&s->thread);
  // Still reads the record after the join has detached the thread, so the test may free it only
  // once the thread is done with it.
  s->stateAfterJoin = s->thread.state.load();
  return 0;
}

TEST(NuvThread, AThreadJoiningItselfReleasesItselfAndWakesOtherJoiners) {
  const uint32_t live = NuvLiveThreadCount();
  auto s = std::make_unique<SelfJoin>();
  ASSERT_EQ(NuvThreadCreate(&s->thread, WaitThenJoinSelf, 0, reinterpret_cast<uintptr_t>(s.get()),
                            nullptr),
            1);
  ASSERT_TRUE(Eventually([&] { return s->gate.arrived.load() == 1; }));
  std::thread joiner([&] { NuvThreadJoin(&s->thread); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the joiner fall asleep
  s->gate.Open();
  joiner.join();
  EXPECT_EQ(s->stateAfterJoin.load(), 3);  // detached while still running
  // Waking the joiner does not mean that the detached thread has ended. Its handle and the live
  // count are therefore polled, which also keeps `s` alive until then.
  ASSERT_TRUE(Eventually([&] { return s->thread.handle.load() == -1; }));
  EXPECT_EQ(s->thread.joinState.load(), kReleased);
  EXPECT_TRUE(Eventually([&] { return NuvLiveThreadCount() == live; }));
}

TEST(NuvThread, RacingJoinersReleaseExactlyOnce) {
  const uint32_t live = NuvLiveThreadCount();
  // Repeated because each round may interleave differently: the thread may finish before, between
  // or after the two joins. A double release would leave the count below `live`, a missed one
  // above it.
  for (int round = 0; round < 200; ++round) {
    NuvThread thread;
    ASSERT_EQ(NuvThreadCreate(&thread, ReturnAtOnce, 0, 0, nullptr), 1);
    std::thread first([&] { NuvThreadJoin(&thread); });
    std::thread second([&] { NuvThreadJoin(&thread); });
    first.join();
    second.join();
    ASSERT_EQ(thread.handle.load(), -1) << round;
    ASSERT_EQ(NuvLiveThreadCount(), live) << round;
  }
}

TEST(NuvThread, TheSixtyFifthThreadFailsCleanly) {
  const uint32_t live = NuvLiveThreadCount();
  // Keeps all the created threads running, so that none gives up its place before the limit is
  // reached.
  Gate gate;
  std::vector<std::unique_ptr<NuvThread>> threads;
  auto failed = std::make_unique<NuvThread>();
  for (int i = 0; i < 65; ++i) {
    // Each record has its own heap allocation, so its address stays the same while the vector
    // grows and the pointer moves.
    auto thread = std::make_unique<NuvThread>();
    if (!NuvThreadCreate(thread.get(), WaitAtGate, 0, reinterpret_cast<uintptr_t>(&gate), "many")) {
      failed = std::move(thread);
      break;
    }
    threads.push_back(std::move(thread));
  }
  // Threads that were already live use up places too: with 2 of them, 62 creations succeed and the
  // 63rd fails.
  EXPECT_EQ(threads.size() + live, 64u);
  EXPECT_EQ(failed->joinState.load(), 1);
  EXPECT_EQ(failed->state.load(), 0);
  EXPECT_EQ(NuvLiveThreadCount(), 64u);
  NuvThreadJoin(failed.get());  // harmless on a record whose creation failed

  gate.Open();
  for (auto& thread : threads) {
    NuvThreadJoin(thread.get());
    ExpectReleased(*thread);
  }
  EXPECT_EQ(NuvLiveThreadCount(), live);
  // The released places can be used again.
  NuvThread again;
  ASSERT_EQ(NuvThreadCreate(&again, ReturnAtOnce, 0, 0, nullptr), 1);
  NuvThreadJoin(&again);
}

uint32_t UseTwelveMegabytesOfStack(uintptr_t) {
  // volatile keeps the compiler from dropping the writes. Touching both ends reaches across the
  // full 12 MiB, which a smaller stack could not hold; the 16 MiB asked for below leave room to
  // spare.
  volatile unsigned char big[12u << 20];
  big[0] = 1;
  big[sizeof big - 1] = 1;
  return big[0];
}

TEST(NuvThread, HonoursALargeStackSize) {
  NuvThread thread;
  ASSERT_EQ(NuvThreadCreate(&thread, UseTwelveMegabytesOfStack, 16u << 20, 0, nullptr), 1);
  NuvThreadJoin(&thread);
  ExpectReleased(thread);
}

struct Placement {
  NuvThread thread;
  int32_t processor;
  int32_t placedOn = -1;
};

uint32_t PlaceSelf(uintptr_t value) {
  auto* p = reinterpret_cast<Placement*>(value);
  // A null record stands for the calling thread.
  NuvThreadSetProcessor(nullptr, p->processor);
  p->placedOn = ThisThreadProcessor();
  return 0;
}

TEST(NuvThreadSetProcessor, PinsTheThreadByNumberOrBySlot) {
  const NuvTopology* topology = NuvProcessorTopology();
  // The first round pins by number, using the last processor in the order; the second passes -1,
  // which leaves the choice to the thread's slot.
  for (int32_t processor :
       {static_cast<int32_t>(topology->order[topology->processorCount - 1]), -1}) {
    auto p = std::make_unique<Placement>();
    p->processor = processor;
    ASSERT_EQ(
        NuvThreadCreate(&p->thread, PlaceSelf, 0, reinterpret_cast<uintptr_t>(p.get()), nullptr),
        1);
    const uint32_t slot = p->thread.slot;
    NuvThreadJoin(&p->thread);
    const int32_t expected =
        processor == -1 ? topology->order[slot % topology->processorCount] : processor;
    // Skipped only after the join, so no thread is left using `p`.
    if (p->placedOn == kPlacementNotShown) GTEST_SKIP() << "the system does not show placements";
    EXPECT_EQ(p->placedOn, expected) << processor;
  }
}

TEST(NuvSleepBoosted, SleepsAndPutsThePriorityBack) {
  int32_t before = 0;
  int32_t after = 0;
  // Runs on its own thread, so a priority that is not put back cannot affect later tests.
  std::thread probe([&] {
    before = ThisThreadPriority();
    const auto start = std::chrono::steady_clock::now();
    NuvSleepBoosted();
    // Only a lower bound, since the scheduler may let any sleep run longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1));
    after = ThisThreadPriority();
  });
  probe.join();
  EXPECT_EQ(before, after);
  NuvYield();
}

}  // namespace
