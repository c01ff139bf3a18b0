// Locks on pthread mutexes. Every kind is recursive, as the Windows critical sections and mutexes
// that the callers were written against are. The kernel kind is also robust: like an abandoned
// Windows mutex, one whose owner died is handed to the next taker.
#include "platform/nuvlock.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <new>

#include "platform/nuvthread.h"
#include "platform/posix/nuvspin.h"

static_assert(sizeof(pthread_mutex_t) <= sizeof(NuvLock::body), "NuvLock::body holds the mutex");
static_assert(alignof(pthread_mutex_t) <= alignof(NuvLock), "NuvLock::body aligns the mutex");

namespace {

pthread_mutex_t* Mutex(NuvLock* lock) {
  return std::launder(reinterpret_cast<pthread_mutex_t*>(lock->body));
}

bool IsKernel(const NuvLock* lock) {
  return lock->flags & NUV_LOCK_IS_KERNEL;
}

// The result of a lock call: owned, possibly after its previous owner died holding it.
bool Owned(pthread_mutex_t* mutex, int result) {
  if (result == EOWNERDEAD) {
    pthread_mutex_consistent(mutex);
    return true;
  }
  return result == 0;
}

uint64_t Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

timespec RealtimeAfter(uint64_t nanoseconds) {
  const uint64_t at = Nanoseconds(CLOCK_REALTIME) + nanoseconds;
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(at / 1000000000u);
  deadline.tv_nsec = static_cast<long>(at % 1000000000u);
  return deadline;
}

// pthread_mutex_timedlock waits against the wall clock, which may be set while we wait; the
// monotonic deadline decides when the wait is really over. (pthread_mutex_clocklock would take
// the monotonic clock directly, but thread checkers do not see it.)
int TryKernel(pthread_mutex_t* mutex, uint32_t milliseconds) {
  if (milliseconds == 0) return Owned(mutex, pthread_mutex_trylock(mutex));
  if (milliseconds == NUV_WAIT_FOREVER) return Owned(mutex, pthread_mutex_lock(mutex));
  const uint64_t end = Nanoseconds(CLOCK_MONOTONIC) + uint64_t{milliseconds} * 1000000u;
  for (;;) {
    const uint64_t now = Nanoseconds(CLOCK_MONOTONIC);
    const uint64_t left = end > now ? end - now : 0;
    const timespec deadline = RealtimeAfter(left);
    const int result = pthread_mutex_timedlock(mutex, &deadline);
    if (result != ETIMEDOUT || left == 0) return Owned(mutex, result);
  }
}

bool TryOnce(pthread_mutex_t* mutex) {
  return pthread_mutex_trylock(mutex) == 0;
}

uint64_t Nanoseconds() {
  return Nanoseconds(CLOCK_MONOTONIC);
}

// Measured in nanoseconds, so that a wait is never cut short by a millisecond boundary.
struct Timeout {
  uint64_t start;
  uint64_t length;
  bool Over() const { return Nanoseconds() - start >= length; }
};

bool Take(NuvLock* lock) {
  pthread_mutex_t* mutex = Mutex(lock);
  if (!IsKernel(lock)) {
    // Spin a while first: the sections guard short stretches, so the owner is usually about to
    // leave.
    for (int32_t spins = NuvSpinCount(); spins > 0; --spins) {
      if (TryOnce(mutex)) return true;
      NuvSpinPause();
    }
  }
  return Owned(mutex, pthread_mutex_lock(mutex));
}

// Retries, giving up the processor ever longer, but never sleeping more than 1 ms at a time.
int TrySection(NuvLock* lock, uint32_t milliseconds) {
  pthread_mutex_t* mutex = Mutex(lock);
  if (TryOnce(mutex)) return 1;
  if (milliseconds == 0) return 0;
  const Timeout timeout{Nanoseconds(), uint64_t{milliseconds} * 1000000u};
  NuvYield();
  if (TryOnce(mutex)) return 1;
  if (timeout.Over()) return 0;
  NuvYield();
  if (TryOnce(mutex)) return 1;
  for (;;) {
    if (timeout.Over()) return 0;
    NuvSleepBoosted();
    if (TryOnce(mutex)) return 1;
  }
}

}  // namespace

int NuvLockCreate(NuvLock* lock, uint32_t kind) {
  const bool kernel = kind == NUV_LOCK_KERNEL;
  NuvSpinCount();  // settled now rather than inside the first contended take
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (kernel) pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  const int refused = pthread_mutex_init(new (lock->body) pthread_mutex_t, &attributes);
  pthread_mutexattr_destroy(&attributes);
  lock->flags = refused ? 0 : kind | (kernel ? NUV_LOCK_IS_KERNEL : NUV_LOCK_IS_SECTION);
  return refused ? 0 : 1;
}

void NuvLockDestroy(NuvLock* lock) {
  pthread_mutex_destroy(Mutex(lock));
  lock->flags = 0;
}

void NuvLockTake(NuvLock* lock) {
  Take(lock);
}

int NuvLockTry(NuvLock* lock, uint32_t milliseconds) {
  if (IsKernel(lock)) return TryKernel(Mutex(lock), milliseconds);
  if (milliseconds == NUV_WAIT_FOREVER) return Take(lock);
  return TrySection(lock, milliseconds);
}

void NuvLockRelease(NuvLock* lock) {
  pthread_mutex_unlock(Mutex(lock));
}
