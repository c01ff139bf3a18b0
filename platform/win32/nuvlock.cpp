// Locks on Windows: critical sections initialised with the spin count, or kernel mutexes. Both
// are re-entrant for their owner; a mutex whose owner ended holding it (abandoned) passes to the
// next taker.
#include "platform/nuvlock.h"

#include <windows.h>

#include <new>

#include "platform/nuvthread.h"
#include "platform/win32/nuvoptional.h"
#include "platform/win32/nuvspin.h"

static_assert(sizeof(CRITICAL_SECTION) <= sizeof(NuvLock::body), "NuvLock::body holds a section");
static_assert(alignof(CRITICAL_SECTION) <= alignof(NuvLock), "NuvLock::body aligns a section");

namespace {

using InitializeWithSpinCount = BOOL(WINAPI*)(LPCRITICAL_SECTION, DWORD);
using TryEnter = BOOL(WINAPI*)(LPCRITICAL_SECTION);
NuvOptionalCall<InitializeWithSpinCount> g_initializeWithSpinCount{
    "kernel32.dll", "InitializeCriticalSectionAndSpinCount"};
NuvOptionalCall<TryEnter> g_tryEnter{"kernel32.dll", "TryEnterCriticalSection"};

CRITICAL_SECTION* Section(NuvLock* lock) {
  return std::launder(reinterpret_cast<CRITICAL_SECTION*>(lock->body));
}

HANDLE& Mutex(NuvLock* lock) {
  return *std::launder(reinterpret_cast<HANDLE*>(lock->body));
}

bool IsKernel(const NuvLock* lock) {
  return lock->flags & NUV_LOCK_IS_KERNEL;
}

int WaitMutex(NuvLock* lock, DWORD milliseconds) {
  const DWORD result = WaitForSingleObject(Mutex(lock), milliseconds);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

// Microseconds of the performance counter: a timed try is never cut short by a millisecond edge.
struct Timeout {
  LARGE_INTEGER start;
  LONGLONG length;  // in counter ticks
  explicit Timeout(uint32_t milliseconds) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    length = static_cast<LONGLONG>(milliseconds) * frequency.QuadPart / 1000;
  }
  bool Over() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart - start.QuadPart >= length;
  }
};

// Retries, giving up the processor ever longer, but never sleeping more than 1 ms at a time.
int TrySection(NuvLock* lock, uint32_t milliseconds) {
  CRITICAL_SECTION* section = Section(lock);
  const TryEnter tryEnter = g_tryEnter.Get();
  if (!tryEnter) {
    // Only a plain lock is a section on such a system (the timed kind became a mutex): it can
    // only be waited for.
    EnterCriticalSection(section);
    return 1;
  }
  if (tryEnter(section)) return 1;
  if (milliseconds == 0) return 0;
  const Timeout timeout(milliseconds);
  Sleep(0);
  if (tryEnter(section)) return 1;
  if (timeout.Over()) return 0;
  NuvYield();
  if (tryEnter(section)) return 1;
  for (;;) {
    if (timeout.Over()) return 0;
    NuvSleepBoosted();
    if (tryEnter(section)) return 1;
  }
}

}  // namespace

int NuvLockCreate(NuvLock* lock, uint32_t kind) {
  const bool kernel = kind == NUV_LOCK_KERNEL || (kind == NUV_LOCK_TIMED && !g_tryEnter.Get());
  if (kernel) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    if (!mutex) {
      lock->flags = 0;
      return 0;
    }
    Mutex(lock) = mutex;
    lock->flags = kind | NUV_LOCK_IS_KERNEL;
    return 1;
  }
  CRITICAL_SECTION* section = new (lock->body) CRITICAL_SECTION;
  const InitializeWithSpinCount withSpins = g_initializeWithSpinCount.Get();
  if (withSpins) {
    withSpins(section, static_cast<DWORD>(NuvSpinCount()));
  } else {
    InitializeCriticalSection(section);
  }
  lock->flags = kind | NUV_LOCK_IS_SECTION;
  return 1;
}

void NuvLockDestroy(NuvLock* lock) {
  if (IsKernel(lock)) {
    CloseHandle(Mutex(lock));
  } else if (lock->flags & NUV_LOCK_IS_SECTION) {
    DeleteCriticalSection(Section(lock));
  }
  lock->flags = 0;
}

void NuvLockTake(NuvLock* lock) {
  if (IsKernel(lock)) {
    WaitMutex(lock, INFINITE);
  } else {
    EnterCriticalSection(Section(lock));
  }
}

int NuvLockTry(NuvLock* lock, uint32_t milliseconds) {
  if (IsKernel(lock)) return WaitMutex(lock, milliseconds);
  if (milliseconds == NUV_WAIT_FOREVER) {
    EnterCriticalSection(Section(lock));
    return 1;
  }
  return TrySection(lock, milliseconds);
}

void NuvLockRelease(NuvLock* lock) {
  if (IsKernel(lock)) {
    ReleaseMutex(Mutex(lock));
  } else {
    LeaveCriticalSection(Section(lock));
  }
}
