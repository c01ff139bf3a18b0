// Frame reads of the default provider: packets come out of the read-ahead ring when it holds
// them, with no lock and no system call; otherwise they are read straight into the caller's
// buffer.
#include <cstring>

#include "sdk/decode/io/zelkfile.h"

namespace zelk {

using namespace file;

namespace {

// Moves readPos to `offset`: a skip inside the ring when the bytes are already there, else an
// emptied ring and a new file position.
void SeekForFrame(IoProvider* io, FileProviderState* st, uint32_t offset) {
  if (st->readPos < offset && offset <= st->filePos) {
    const uint32_t skip = offset - st->readPos;
    st->readPos = offset;
    Add(io, &st->ringFree, skip);
    Add(io, &io->bufferUsed, 0u - skip);
    const uint32_t off = Load(st->ringReadOff);
    const uint32_t next = off + skip >= io->bufferSize ? off + skip - io->bufferSize : off + skip;
    Add(io, &st->ringReadOff, next - off);
    return;
  }
  st->filePos = st->readPos = offset;
  Store(st->ringFree, io->bufferSize);
  Store(io->bufferUsed, 0);
  Store(st->ringReadOff, 0);
  st->ringWrite = st->ringStart;
}

// Copies what the ring holds, up to `size` bytes, and hands the space back to the background
// reader. Returns the bytes copied.
uint32_t CopyFromRing(IoProvider* io, FileProviderState* st, uint8_t* dest, uint32_t size) {
  uint32_t copied = 0;
  uint32_t used;
  while (copied < size && (used = Load(io->bufferUsed)) != 0) {
    const uint32_t n = used < size - copied ? used : size - copied;
    const uint32_t off = Load(st->ringReadOff);
    const uint32_t first = n < io->bufferSize - off ? n : io->bufferSize - off;
    std::memcpy(dest + copied, st->ringStart + off, first);
    std::memcpy(dest + copied + first, st->ringStart, n - first);
    st->readPos += n;
    copied += n;
    const uint32_t next = off + n >= io->bufferSize ? off + n - io->bufferSize : off + n;
    Add(io, &st->ringReadOff, next - off);
    Add(io, &io->bufferUsed, 0u - n);
    Add(io, &st->ringFree, n);
  }
  return copied;
}

}  // namespace

uint32_t FileReadFrame(IoProvider* io, uint32_t, uint32_t offset, void* dest, uint32_t size) {
  FileProviderState* st = FileState(io);
  if (Load(io->readError)) return 0;
  auto* out = static_cast<uint8_t*>(dest);
  const uint32_t t0 = Now(io);
  bool locked = false;
  if (offset != kIoContinue && offset != st->readPos) {
    Lock(io);
    locked = true;
    SeekForFrame(io, st, offset);
  }
  uint32_t total = 0;
  for (;;) {
    total += CopyFromRing(io, st, out + total, size - total);
    if (total == size) {
      Count(io->frameReadMs, Now(io) - t0);
      break;
    }
    if (locked) {
      // The ring is empty and nobody can fill it while we hold the lock: read the rest from
      // the file, straight into the caller's buffer.
      const uint32_t t1 = Now(io);
      if (st->loopPending) {
        ClearLoopFlag(io);
        st->loopPending = 0;
      }
      const uint32_t want = size - total;
      const uint32_t got =
          NuvFileReadAt(st->file, FilePosition(st, st->filePos), out + total, want);
      if (got != want) Store(io->readError, 1);
      Throttle(io, got, t1);
      st->filePos += got;
      st->readPos += got;
      Count(io->bytesRead, got);
      total += got;
      const uint32_t t2 = Now(io);
      Count(io->readMs, t2 - t1);
      Count(io->frameReadMs, t2 - t0);
      break;
    }
    // Waits for a background read in progress, which may bring the rest.
    Lock(io);
    locked = true;
  }
  uint32_t usable = UsableFrom(io, st, st->readPos);
  const uint32_t used = Load(io->bufferUsed);
  if (used + kRingSlot > usable) usable = used;
  Store(io->bufferUsable, usable);
  if (locked) Unlock(io);
  Notify(io, dest, total);
  return total;
}

}  // namespace zelk
