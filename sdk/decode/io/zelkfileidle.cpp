// Background reading of the default provider: one 128 KiB chunk per step into the next free
// ring slot, kept at the file's own 128 KiB alignment, and the cache warm-up before a loop.
#include "sdk/decode/io/zelkfile.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {

using namespace file;

namespace {

// Brings the first frame packet back into the system's cache before the handle seeks there.
// The bytes are thrown away and a short read does not matter.
void PreReadLoopStart(IoProvider* io, FileProviderState* st) {
  const uint32_t first = IndexEntry(MovieOfIo(io), 0) & ~1u;
  uint8_t scratch[kLoopPreRead];
  Store(io->reading, 1);
  NuvFileReadAt(st->file, FilePosition(st, first - kLoopPreRead), scratch, kLoopPreRead);
  Store(io->reading, 0);
}

}  // namespace

int32_t FileIdle(IoProvider* io) {
  FileProviderState* st = FileState(io);
  const uint32_t busyAtStart = Load(io->foregroundBusy);
  if (Load(io->readError) || Load(io->suspended)) return 0;
  if (!io->TryLockIo || !io->TryLockIo(io)) {
    if (io->YieldIo) io->YieldIo(io);
    return -1;
  }
  const uint32_t length = Load(st->movieLength);
  const uint32_t left = st->filePos < length ? length - st->filePos : 0;
  if (left == 0 && !st->loopPending && (Load(MovieOfIo(io)->openFlags) & ZELK_OPEN_LOOPING)) {
    st->loopPending = 1;
    ClearLoopFlag(io);
    PreReadLoopStart(io, st);
  }
  if (Load(st->ringFree) < kRingSlot || left == 0) {
    Store(io->bufferUsable, Load(io->bufferUsed));
    Unlock(io);
    return 0;
  }
  const uint32_t chunk = left < kRingSlot ? left : kRingSlot;
  const uint32_t t0 = Now(io);
  // An empty ring after a seek starts inside its slot, so that every later chunk is a whole,
  // aligned 128 KiB of the file.
  uint32_t head = st->filePos % kRingSlot;
  if (head > chunk || chunk == left)
    head = 0;
  else if (head != 0)
    Add(io, &st->ringReadOff, head);
  if (st->loopPending) {
    ClearLoopFlag(io);
    st->loopPending = 0;
  }
  const uint32_t want = chunk - head;
  Store(io->reading, 1);
  const uint32_t got =
      NuvFileReadAt(st->file, FilePosition(st, st->filePos), st->ringWrite + head, want);
  Store(io->reading, 0);
  Throttle(io, got, t0);
  // A short read means the file ends early. What it gave is kept; the movie ends there for the
  // read-ahead, and a frame that reaches past that end finds out when it is read.
  // The caller's thread reads the length without the IO lock.
  if (got != want) Store(st->movieLength, st->filePos + got);
  if (got != 0) {
    Count(io->bytesRead, got);
    st->filePos += got;
    st->ringWrite += kRingSlot;
    if (st->ringWrite == st->ringEnd) st->ringWrite = st->ringStart;
    Add(io, &st->ringFree, 0u - got);
    Add(io, &io->bufferUsed, got);
    const uint32_t used = Load(io->bufferUsed);
    if (used > Load(io->bufferHighWater)) Store(io->bufferHighWater, used);
    const uint32_t dt = Now(io) - t0;
    Count(io->readMs, dt);
    const bool idle = busyAtStart == 0 && Load(io->foregroundBusy) == 0;
    Count(idle ? io->idleReadMs : io->busyReadMs, dt);
  }
  Unlock(io);
  return static_cast<int32_t>(got);
}

}  // namespace zelk
