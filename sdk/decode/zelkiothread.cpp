// The IO thread's life: started by the first streaming open, woken through a counting
// semaphore, stopped by the last close. Start and stop run under the global IO lock.
#include "sdk/decode/zelkiothread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/nuvcpu.h"
#include "platform/nuvthread.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

constexpr uint32_t kIoThreadStack = 0x8000;
constexpr uint32_t kMaxPendingWakes = 0x4000;
constexpr uint32_t kStopWakes = 4;

// Counts wake-ups, so none is lost between a pass and the next wait.
class WakeSemaphore {
 public:
  void Release() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (count_ == kMaxPendingWakes) return;
      ++count_;
    }
    ready_.notify_one();
  }
  // A new thread starts without the wake-ups of an earlier one.
  void Reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    count_ = 0;
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    ready_.wait(hold, [this] { return count_ != 0; });
    --count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  uint32_t count_ = 0;
};

// Made by the first start and never destroyed, so that a wake-up racing with a stop, or a thread
// kept running to the end of the process, never meets a destroyed object.
alignas(WakeSemaphore) unsigned char g_wakeStorage[sizeof(WakeSemaphore)];
WakeSemaphore* g_wake = nullptr;  // set under the global IO lock before the first thread runs
std::atomic<bool> g_running{false};
std::atomic<bool> g_quit{false};
uint32_t g_userCount = 0;  // guarded by the global IO lock
NuvThread g_thread;
std::atomic<ZelkMovie*> g_current{nullptr};

uint32_t IoThreadMain(uintptr_t) {
  for (;;) {
    g_wake->Wait();
    if (g_quit.load(std::memory_order_acquire)) return 0;
    iothread::RunPasses();
  }
}

}  // namespace

int ZelkStartIoThread() {
  if (!EnsureGlobals()) return 0;
  TakeLock(&Globals().io);
  int ok = 1;
  if (g_running.load(std::memory_order_relaxed)) {
    ++g_userCount;
  } else {
    if (!g_wake) g_wake = new (g_wakeStorage) WakeSemaphore;
    g_wake->Reset();
    if (!NuvThreadCreate(&g_thread, IoThreadMain, kIoThreadStack, 0, "Zelk IO")) {
      ok = 0;
    } else {
      ++g_userCount;
      g_running.store(true, std::memory_order_release);
      const NuvTopology* topology = NuvProcessorTopology();
      NuvThreadSetProcessor(&g_thread, topology->order[2 % topology->processorCount]);
    }
  }
  ReleaseLock(&Globals().io);
  return ok;
}

void ZelkStopIoThread() {
  if (!GlobalsExist()) return;
  TakeLock(&Globals().io);
  if (g_running.load(std::memory_order_relaxed)) {
    g_quit.store(true, std::memory_order_release);
    for (uint32_t i = 0; i < kStopWakes; ++i) g_wake->Release();
    NuvThreadJoin(&g_thread);
    g_quit.store(false, std::memory_order_release);
    g_running.store(false, std::memory_order_release);
    g_userCount = 0;
  }
  ReleaseLock(&Globals().io);
}

void ZelkReleaseIoThread(bool keepRunning) {
  if (!GlobalsExist()) return;
  TakeLock(&Globals().io);
  if (g_userCount != 0) --g_userCount;
  if (g_userCount == 0 && !keepRunning) ZelkStopIoThread();
  ReleaseLock(&Globals().io);
}

void ZelkWakeIoThread() {
  if (g_running.load(std::memory_order_acquire)) g_wake->Release();
}

void SetIoCurrentMovie(ZelkMovie* movie) {
  // Only movies on the service list are served; their close clears the mark under the list lock.
  if (!HasBackgroundIo(movie) || !EnsureGlobals()) return;
  TakeLock(&Globals().list);
  g_current.store(movie, std::memory_order_relaxed);
  ReleaseLock(&Globals().list);
}

void ClearIoCurrentMovie(ZelkMovie* movie) {
  if (!GlobalsExist()) return;
  TakeLock(&Globals().list);
  ZelkMovie* expected = movie;
  g_current.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
  ReleaseLock(&Globals().list);
}

namespace iothread {

ZelkMovie* CurrentMovie() {
  return g_current.load(std::memory_order_relaxed);
}
void SetCurrentMovieLocked(ZelkMovie* movie) {
  g_current.store(movie, std::memory_order_relaxed);
}
bool QuitRequested() {
  return g_quit.load(std::memory_order_acquire);
}

}  // namespace iothread
}  // namespace zelk
