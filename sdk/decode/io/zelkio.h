// The IO provider record (its C layout is public, in zelk/zelk.h, because callers may install
// their own provider) and the handle's side of it: the callbacks it offers providers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelk/zelk.h"

struct ZelkMovie;

namespace zelk {

inline constexpr uint32_t kIoContinue = ZELK_IO_CONTINUE;
inline constexpr uint32_t kIoSuspend = ZELK_IO_SUSPEND;
inline constexpr uint32_t kIoResume = ZELK_IO_RESUME;
inline constexpr uint32_t kIoAtOnce = ZELK_IO_AT_ONCE;

// A provider keeps its own state in the record's provider area.
template <typename T>
inline T* ProviderState(IoProvider* io) {
  static_assert(sizeof(T) <= sizeof(io->providerArea), "provider state does not fit");
  static_assert(alignof(T) <= 16, "provider state needs more alignment than the area has");
  return reinterpret_cast<T*>(io->providerArea);
}

// Installed before the provider's open: Milliseconds and AtomicAdd.
void InstallIoClock(IoProvider* io);
// Installed once the movie's memory exists: LockIo, TryLockIo, UnlockIo, YieldIo, Throttle.
void InstallIoLocks(IoProvider* io);

// Slows reading to the movie's simulated speed; the movie keeps the time debt.
void IoThrottle(IoProvider* io, uint32_t bytes, uint32_t startMs);

}  // namespace zelk

static_assert(offsetof(IoProvider, providerArea) % 16 == 0);
