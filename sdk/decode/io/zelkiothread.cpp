// The IO thread's life: started by the first streaming open, woken through a counting
// semaphore, stopped by the last close. Start and stop run under the global IO lock.
#include "sdk/decode/io/zelkiothread.h"

#include <atomic>

#include "platform/nuvcpu.h"
#include "platform/nuvsemaphore.h"
#include "platform/nuvthread.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

constexpr uint32_t kIoThreadStack = 0x8000;
constexpr uint32_t kMaxPendingWakes = 0x4000;
constexpr uint32_t kStopWakes = 4;

// Counts wake-ups, so none is lost between a pass and the next wait. Made by the first start and
// never destroyed, so that a wake-up racing with a stop, or a thread kept running to the end of
// the process, never meets a destroyed object.
NuvSemaphore g_wake;  // made under the global IO lock before the first thread runs
std::atomic<bool> g_running{false};
std::atomic<bool> g_quit{false};
uint32_t g_userCount = 0;  // guarded by the global IO lock
NuvThread g_thread;
std::atomic<ZelkMovie*> g_current{nullptr};

uint32_t IoThreadMain(uintptr_t) {
  for (;;) {
    NuvSemaphoreWait(&g_wake, NUV_WAIT_FOREVER);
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
    if (!g_wake.made && !NuvSemaphoreCreate(&g_wake, 0, kMaxPendingWakes)) {
      ReleaseLock(&Globals().io);
      return 0;
    }
    // A new thread starts without the wake-ups of an earlier one.
    while (NuvSemaphoreWait(&g_wake, 0)) {
    }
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
    NuvSemaphoreRelease(&g_wake, kStopWakes);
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
  if (g_running.load(std::memory_order_acquire)) NuvSemaphoreRelease(&g_wake, 1);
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
