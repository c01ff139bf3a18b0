// Process-wide state shared by all movies: the global locks, made once on first use, the service
// list that the sound and IO threads walk, and the open counter.
#pragma once
#include <cstdint>

#include "platform/nuvlock.h"

struct ZelkMovie;

namespace zelk {

struct GlobalLocks {
  NuvLock list;   // "Zelk list mutex": the service list (a kernel mutex)
  NuvLock sound;  // "Zelk global sound mutex": sound system choice, back-end opens and closes
  NuvLock io;     // "Zelk global io mutex" (also named "Zelk global IO mutex"): provider open
                  // and close, IO thread start and stop
  NuvLock blit;   // "Zelk global blit mutex": every conversion
};

// Makes the global locks on the first call; safe to call from any thread at any time.
// False only when the system could not make them (resource exhaustion).
bool EnsureGlobals();
// True once EnsureGlobals has made the locks; they then live until the process ends.
bool GlobalsExist();
// The locks; valid after EnsureGlobals.
GlobalLocks& Globals();

// Takes a lock the way the library's named takes do: one attempt without waiting, then block.
void TakeLock(NuvLock* lock);
// One attempt, or attempts for up to `milliseconds`; 1 when owned.
inline int TryLock(NuvLock* lock, uint32_t milliseconds) {
  return NuvLockTry(lock, milliseconds);
}
inline void ReleaseLock(NuvLock* lock) {
  NuvLockRelease(lock);
}

// The service list, newest first, linked through nextMovie. The head may only be read and the
// links followed while the list lock is held.
ZelkMovie* ServiceListHead();
// Both take the list lock. Adding a movie already on the list does nothing.
void ServiceListAdd(ZelkMovie* movie);
void ServiceListRemove(ZelkMovie* movie);

// Holds the list lock together with one of a movie's locks without ever waiting for one while
// holding the other.
void TakeListAndMovieLock(NuvLock* movieLock);
void ReleaseListAndMovieLock(NuvLock* movieLock);

// The open counter: its value before an atomic increment.
uint32_t NextOpenSerial();

}  // namespace zelk
