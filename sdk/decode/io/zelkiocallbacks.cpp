// The callbacks that the movie handle offers its IO provider: the clock, an atomic add, the
// movie's IO lock and the simulated reading speed.
#include <atomic>

#include "platform/nuvthread.h"
#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/io/zelkio.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

uint32_t IoMilliseconds() {
  return HandleMilliseconds();
}

uint32_t IoAtomicAdd(uint32_t* counter, int32_t delta) {
  return std::atomic_ref<uint32_t>(*counter).fetch_add(static_cast<uint32_t>(delta));
}

// Without background IO only the caller's thread touches the provider, so no lock is needed.
void IoLock(IoProvider* io) {
  ZelkMovie* m = MovieOfIo(io);
  if (HasBackgroundIo(m)) TakeLock(&m->ioLock);
}

int IoTryLock(IoProvider* io) {
  ZelkMovie* m = MovieOfIo(io);
  return HasBackgroundIo(m) ? TryLock(&m->ioLock, 0) : 1;
}

void IoUnlock(IoProvider* io) {
  ZelkMovie* m = MovieOfIo(io);
  if (HasBackgroundIo(m)) ReleaseLock(&m->ioLock);
}

// Lets the lock's holder finish what it is doing.
void IoYield(IoProvider* io) {
  ZelkMovie* m = MovieOfIo(io);
  if (HasBackgroundIo(m) && TryLock(&m->ioLock, 1)) ReleaseLock(&m->ioLock);
}

}  // namespace

void InstallIoClock(IoProvider* io) {
  io->Milliseconds = IoMilliseconds;
  io->AtomicAdd = IoAtomicAdd;
}

void InstallIoLocks(IoProvider* io) {
  io->LockIo = IoLock;
  io->TryLockIo = IoTryLock;
  io->UnlockIo = IoUnlock;
  io->YieldIo = IoYield;
  io->Throttle = IoThrottle;
}

// A read that was slower than the simulated speed leaves a negative debt that later reads use up,
// so that over a run of reads the average speed is the simulated one.
void IoThrottle(IoProvider* io, uint32_t bytes, uint32_t startMs) {
  ZelkMovie* m = MovieOfIo(io);
  const int32_t rate = static_cast<int32_t>(m->simulateRate);
  if (rate <= 0) return;
  const uint32_t due = static_cast<uint32_t>(uint64_t(bytes) * 1000 / uint32_t(rate));
  uint32_t now = io->Milliseconds();
  m->throttleDebt = static_cast<int32_t>(uint32_t(m->throttleDebt) + due - (now - startMs));
  while (m->throttleDebt > 0) {
    uint32_t passed;
    do {
      NuvSleepBoosted();
      passed = io->Milliseconds() - now;
    } while (passed < uint32_t(m->throttleDebt));
    m->throttleDebt = static_cast<int32_t>(uint32_t(m->throttleDebt) - passed);
    now += passed;
  }
}

}  // namespace zelk
