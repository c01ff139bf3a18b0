// The "Zelk Snd" thread. It never waits for a movie: each movie's sound lock is only tried, and a
// busy one brings the next tick forward to 2 ms. The list lock is held hand over hand with the
// movie lock, so a movie cannot leave the list and be freed while a tick is inside it.
#include "sdk/decode/sound/zelksoundservice.h"

#include <atomic>

#include "platform/nuvcpu.h"
#include "platform/nuvsemaphore.h"
#include "platform/nuvthread.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

constexpr uint32_t kStackBytes = 0x8000;
constexpr uint32_t kMaxWakes = 16384;
constexpr uint32_t kStopWakes = 4;

// Start, stop and the user count change under the global sound lock. The semaphore is made by
// the first start and kept, so that a wake racing with a stop never meets a destroyed object.
struct SoundService {
  std::atomic<uint32_t> running{0};
  uint32_t useCount = 0;
  std::atomic<uint32_t> stop{0};
  std::atomic<uint32_t> intervalMs{kSoundTickMs};
  NuvSemaphore semaphore;
  NuvThread thread;
} g_service;

uint32_t SoundServiceThread(uintptr_t) {
  for (;;) {
    NuvSemaphoreWait(&g_service.semaphore, g_service.intervalMs.load(std::memory_order_relaxed));
    if (SoundServiceTick()) return 1;
  }
}

bool Serves(ZelkMovie* m) {
  return !std::atomic_ref<uint32_t>(m->closing).load(std::memory_order_acquire) &&
         m->playingTrackCount != 0;
}

void ShortenInterval() {
  uint32_t now = g_service.intervalMs.load(std::memory_order_relaxed);
  while (now > kSoundBusyRetryMs && !g_service.intervalMs.compare_exchange_weak(
                                        now, kSoundBusyRetryMs, std::memory_order_relaxed)) {
  }
}

}  // namespace

int SoundServiceTick() {
  if (g_service.stop.load(std::memory_order_acquire)) return 1;
  NuvLock* const list = &Globals().list;
restart:
  TakeLock(list);
  for (ZelkMovie* m = ServiceListHead(); m;) {
    if (!Serves(m)) {
      m = m->nextMovie;
      continue;
    }
    if (!TryLock(&m->soundLock, 0)) {
      ShortenInterval();
      m = m->nextMovie;
      continue;
    }
    ReleaseLock(list);
    g_service.intervalMs.store(kSoundTickMs, std::memory_order_relaxed);
    if (Serves(m) && m->tracks[0].serviceMode == 0) PumpSound(m);
    const bool relisted = TryLock(list, kSoundBusyRetryMs) != 0;
    ZelkMovie* const next = relisted ? m->nextMovie : nullptr;
    ReleaseLock(&m->soundLock);
    if (!relisted) {
      if (g_service.stop.load(std::memory_order_acquire)) return 1;
      goto restart;
    }
    m = next;
  }
  ReleaseLock(list);
  return static_cast<int>(g_service.stop.load(std::memory_order_acquire));
}

int SoundServiceStart() {
  if (!EnsureGlobals()) return 0;
  NuvLock* const lock = &Globals().sound;
  TakeLock(lock);
  int ok = 1;
  if (g_service.running.load(std::memory_order_relaxed)) {
    ++g_service.useCount;
  } else if (!g_service.semaphore.made && !NuvSemaphoreCreate(&g_service.semaphore, 0, kMaxWakes)) {
    ok = 0;
  } else {
    // A new thread starts without the wakes meant for an earlier one.
    while (NuvSemaphoreWait(&g_service.semaphore, 0)) {
    }
    g_service.stop.store(0, std::memory_order_release);
    if (!NuvThreadCreate(&g_service.thread, SoundServiceThread, kStackBytes, 0, "Zelk Snd")) {
      ok = 0;
    } else {
      ++g_service.useCount;
      g_service.running.store(1, std::memory_order_release);
      const NuvTopology* topology = NuvProcessorTopology();
      NuvThreadSetProcessor(&g_service.thread, topology->order[2 % topology->processorCount]);
    }
  }
  ReleaseLock(lock);
  return ok;
}

void SoundServiceStop() {
  if (!GlobalsExist()) return;
  NuvLock* const lock = &Globals().sound;
  TakeLock(lock);
  if (g_service.running.load(std::memory_order_relaxed)) {
    g_service.stop.store(1, std::memory_order_release);
    NuvSemaphoreRelease(&g_service.semaphore, kStopWakes);
    NuvThreadJoin(&g_service.thread);
    g_service.useCount = 0;
    g_service.running.store(0, std::memory_order_release);
  }
  ReleaseLock(lock);
}

void SoundServiceRelease(int stopIfLast) {
  if (!GlobalsExist()) return;
  NuvLock* const lock = &Globals().sound;
  TakeLock(lock);
  if (g_service.useCount != 0 && --g_service.useCount == 0) {
    if (stopIfLast)
      SoundServiceStop();
    else
      g_service.intervalMs.store(kSoundSleepForever, std::memory_order_relaxed);
  }
  ReleaseLock(lock);
}

void SoundServiceWake() {
  if (g_service.running.load(std::memory_order_acquire))
    NuvSemaphoreRelease(&g_service.semaphore, 1);
}

uint32_t SoundServiceIntervalMs() {
  return g_service.intervalMs.load(std::memory_order_relaxed);
}
void SetSoundServiceIntervalMs(uint32_t ms) {
  g_service.intervalMs.store(ms, std::memory_order_relaxed);
}
bool SoundServiceRunning() {
  return g_service.running.load(std::memory_order_acquire) != 0;
}
uint32_t SoundServiceUsers() {
  if (!EnsureGlobals()) return 0;
  TakeLock(&Globals().sound);
  const uint32_t users = g_service.useCount;
  ReleaseLock(&Globals().sound);
  return users;
}

}  // namespace zelk
