// The one-time creation of the global locks, the service list and the lock-pair protocol.
#include "sdk/decode/zelkglobal.h"

#include <atomic>

#include "platform/nuvthread.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

GlobalLocks g_locks;
// Goes to 1 only once all four locks exist and never back to 0, so a thread that loads 1 with
// acquire order also sees the finished locks.
std::atomic<uint32_t> g_made{0};
std::atomic<uint32_t> g_initGuard{0};
std::atomic<uint32_t> g_openCounter{0};
ZelkMovie* g_serviceList = nullptr;  // guarded by the list lock

inline void PauseHint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A spin lock on a counter: the caller that raises it from 0 owns it.
void TakeInitGuard() {
  uint32_t retries = 0;
  while (g_initGuard.fetch_add(1, std::memory_order_acquire) != 0) {
    g_initGuard.fetch_sub(1, std::memory_order_relaxed);
    PauseHint();
    ++retries;
    // Retry 512 yields; retry 1024 sleeps and restarts the count, so a long wait repeats that
    // cycle.
    if (retries >= 1024) {
      NuvSleepBoosted();
      retries = 0;
    } else if (retries % 512 == 0) {
      NuvYield();
    }
  }
}

void ReleaseInitGuard() {
  // Subtracts instead of storing 0: a waiter may have raised the counter and not yet lowered it,
  // and its later decrement would wrap a zeroed counter.
  g_initGuard.fetch_sub(1, std::memory_order_release);
}

bool MakeLocks() {
  NuvLock* const made[] = {&g_locks.list, &g_locks.sound, &g_locks.io, &g_locks.blit};
  constexpr uint32_t kinds[] = {NUV_LOCK_KERNEL, NUV_LOCK_TIMED, NUV_LOCK_TIMED, NUV_LOCK_TIMED};
  for (int i = 0; i < 4; ++i) {
    // A failure at i = 2 destroys locks 1 and 0, so a later attempt starts with none made.
    if (!NuvLockCreate(made[i], kinds[i])) {
      while (i-- > 0) NuvLockDestroy(made[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

bool EnsureGlobals() {
  if (g_made.load(std::memory_order_acquire)) return true;
  TakeInitGuard();
  // Tested again under the guard, since another thread may have made the locks during the wait.
  // After a failure the flag stays 0 and the next call retries.
  if (!g_made.load(std::memory_order_relaxed) && MakeLocks())
    g_made.store(1, std::memory_order_release);
  ReleaseInitGuard();
  return g_made.load(std::memory_order_acquire) != 0;
}

bool GlobalsExist() {
  return g_made.load(std::memory_order_acquire) != 0;
}

GlobalLocks& Globals() {
  return g_locks;
}

void TakeLock(NuvLock* lock) {
  if (!NuvLockTry(lock, 0)) NuvLockTake(lock);
}

ZelkMovie* ServiceListHead() {
  return g_serviceList;
}

void ServiceListAdd(ZelkMovie* movie) {
  TakeLock(&g_locks.list);
  bool present = false;
  for (ZelkMovie* m = g_serviceList; m && !present; m = m->nextMovie) present = (m == movie);
  // Linking the head a second time would point it at itself and make every walk endless.
  if (!present) {
    movie->nextMovie = g_serviceList;
    g_serviceList = movie;
  }
  movie->onServiceList = 1;
  ReleaseLock(&g_locks.list);
}

void ServiceListRemove(ZelkMovie* movie) {
  TakeLock(&g_locks.list);
  // Walking the links themselves lets the head be unlinked like any other entry.
  for (ZelkMovie** link = &g_serviceList; *link; link = &(*link)->nextMovie) {
    if (*link == movie) {
      *link = movie->nextMovie;
      break;
    }
  }
  movie->nextMovie = nullptr;
  movie->onServiceList = 0;
  ReleaseLock(&g_locks.list);
}

void TakeListAndMovieLock(NuvLock* movieLock) {
  NuvLock* const list = &g_locks.list;
  TakeLock(list);
  if (NuvLockTry(movieLock, 0)) return;
  for (;;) {
    // Let go before blocking, as the movie lock's owner may be waiting for the list lock. Each
    // failed round swaps which lock is waited for.
    ReleaseLock(list);
    TakeLock(movieLock);
    if (NuvLockTry(list, 0)) return;
    ReleaseLock(movieLock);
    TakeLock(list);
    if (NuvLockTry(movieLock, 0)) return;
  }
}

void ReleaseListAndMovieLock(NuvLock* movieLock) {
  ReleaseLock(movieLock);
  ReleaseLock(&g_locks.list);
}

uint32_t NextOpenSerial() {
  // Relaxed order suffices because the counter publishes no other data; the first caller gets 0.
  return g_openCounter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zelk
