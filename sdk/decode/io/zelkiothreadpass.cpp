// One pass of the IO thread over the open movies: pending packets first (the current movie's,
// then everyone's), then read-ahead for the current movie, then perhaps a move to an emptier
// movie. Lock attempts never block, and the list lock is never held across a file read, so the
// caller's thread is never kept waiting behind the disk.
#include <atomic>

#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::iothread {
namespace {

struct PassState {
  uint32_t worked = 0;    // something was read: look again
  uint32_t unserved = 0;  // packets left pending because their movie was busy
};

uint32_t Load(uint32_t& field) {
  return std::atomic_ref<uint32_t>(field).load(std::memory_order_acquire);
}

NuvLock* ListLock() {
  return &Globals().list;
}

// A movie whose packet the thread should read now. Closing movies are left to their close.
bool NeedsPacketRead(ZelkMovie* m) {
  return Load(m->frameReadPending) && !ReadFailed(m) && !Load(m->closing) && HasBackgroundIo(m);
}

bool CanReadAhead(ZelkMovie* m) {
  return !ReadFailed(m) && !Load(m->closing) && HasBackgroundIo(m);
}

// The priority lock may be held by a decode that is reading the packet itself: worth a short
// wait. The IO lock is taken only if free.
bool TryMovieLocks(ZelkMovie* m) {
  if (!TryLock(&m->priorityIoLock, 1)) return false;
  if (TryLock(&m->ioLock, 0)) return true;
  ReleaseLock(&m->priorityIoLock);
  return false;
}

void ReleaseMovieLocks(ZelkMovie* m) {
  ReleaseLock(&m->ioLock);
  ReleaseLock(&m->priorityIoLock);
}

void ServeCurrentPacket(PassState& s) {
  TakeLock(ListLock());
  ZelkMovie* m = CurrentMovie();
  if (!m || !NeedsPacketRead(m)) {
    ReleaseLock(ListLock());
    return;
  }
  s.unserved = 1;
  const bool held = TryMovieLocks(m);
  ReleaseLock(ListLock());
  if (!held) return;
  if (PriorityStep(m)) s.worked = 1;
  s.unserved = 0;
  ReleaseMovieLocks(m);
}

// False when the pass has to start over: the list lock was busy after a read, or the movie
// left the list meanwhile, so its link can no longer be followed.
bool ServeAllPackets(PassState& s) {
  TakeLock(ListLock());
  for (ZelkMovie* m = ServiceListHead(); m; m = m->nextMovie) {
    if (!NeedsPacketRead(m)) continue;
    ++s.unserved;
    if (!TryMovieLocks(m)) continue;
    ReleaseLock(ListLock());
    if (PriorityStep(m)) {
      s.worked = 1;
      // Still holding its IO lock, so the movie's close cannot have cleared it yet.
      SetCurrentMovieLocked(m);
    }
    --s.unserved;
    const bool relisted = TryLock(ListLock(), 0);
    const bool stillListed = relisted && m->onServiceList;
    ReleaseMovieLocks(m);
    if (!relisted) return false;
    if (!stillListed) {
      ReleaseLock(ListLock());
      return false;
    }
  }
  ReleaseLock(ListLock());
  return true;
}

// With the list lock held: a read-ahead step for `m` unless its IO lock is busy. False when
// a packet has become pending there: the pass starts over to read it first.
bool ReadAheadReleasingList(PassState& s, ZelkMovie* m) {
  if (!m || !CanReadAhead(m) || !TryLock(&m->ioLock, 0)) {
    ReleaseLock(ListLock());
    return true;
  }
  ReleaseLock(ListLock());
  if (Load(m->frameReadPending)) {
    ReleaseLock(&m->ioLock);
    return false;
  }
  if (BackgroundStep(m) != 0) s.worked = 1;
  ReleaseLock(&m->ioLock);
  return true;
}

bool ReadAheadCurrent(PassState& s) {
  TakeLock(ListLock());
  return ReadAheadReleasingList(s, CurrentMovie());
}

// Stays with one movie while it has room, keeping its reads sequential on the disk, and moves
// only to a movie that is clearly emptier.
bool ConsiderSwitch(PassState& s) {
  TakeLock(ListLock());
  ZelkMovie* current = CurrentMovie();
  const uint32_t cur = current ? BufferFullness(current) : kCannotReadAhead;
  ZelkMovie* emptiest = nullptr;
  uint32_t best = kCannotReadAhead;
  for (ZelkMovie* m = ServiceListHead(); m; m = m->nextMovie) {
    if (!HasBackgroundIo(m) || Load(m->frameReadPending)) continue;
    const uint32_t f = BufferFullness(m);
    if (f < best) {
      best = f;
      emptiest = m;
    }
  }
  if (!ShouldSwitchMovie(cur, best)) {
    ReleaseLock(ListLock());
    return true;
  }
  SetCurrentMovieLocked(emptiest);
  return ReadAheadReleasingList(s, emptiest);
}

// False when the pass has to start over.
bool RunPass(PassState& s) {
  s.unserved = 0;
  ServeCurrentPacket(s);
  if (!ServeAllPackets(s)) return false;
  if (!s.worked && !ReadAheadCurrent(s)) return false;
  if (!s.unserved && !ConsiderSwitch(s)) return false;
  return true;
}

}  // namespace

void RunPasses() {
  PassState s;
  while (!QuitRequested() && GlobalsExist()) {
    if (!RunPass(s)) continue;
    if (!s.worked && !s.unserved) return;
    s.worked = 0;
  }
}

}  // namespace zelk::iothread
