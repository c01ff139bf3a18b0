// Frame packet reads for the movie handle: the wait that a decode performs and the IO thread's
// priority and background steps, plus the fullness that the thread uses to choose a movie.
#include <atomic>

#include "sdk/decode/io/zelkio.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

uint32_t Load(uint32_t& field) {
  return std::atomic_ref<uint32_t>(field).load(std::memory_order_acquire);
}
void Store(uint32_t& field, uint32_t value) {
  std::atomic_ref<uint32_t>(field).store(value, std::memory_order_release);
}

bool Suspended(ZelkMovie* m) {
  return m->io.BackgroundControl && (m->io.BackgroundControl(&m->io, 0) & kIoSuspend);
}

// With the priority IO lock held. The packet's buffer and size were published before the
// pending flag, which is cleared only once they are filled. The caller's thread may look at the
// window while the IO thread moves it.
uint32_t ReadPendingPacket(ZelkMovie* m) {
  const uint32_t got =
      m->io.ReadFrame(&m->io, m->readFrameNum, m->readOffset, m->framePacket, m->framePacketSize);
  Store(m->frameWindowStart, m->readOffset + m->framePacketSize);
  Store(m->frameReadPending, 0);
  return got;
}

}  // namespace

void ZelkWaitFrameRead(ZelkMovie* movie, bool callerThread) {
  if (callerThread) TakeReadError(movie);
  if (!Load(movie->frameReadPending)) return;
  // The IO thread may be reading this very packet; then this waits for it.
  TakeLock(&movie->priorityIoLock);
  if (Load(movie->frameReadPending)) ReadPendingPacket(movie);
  ReleaseLock(&movie->priorityIoLock);
  if (callerThread) TakeReadError(movie);
  ZelkWakeIoThread();
}

namespace iothread {

uint32_t BufferFullness(ZelkMovie* m) {
  const uint32_t usable = Load(m->io.bufferUsable);
  if (usable == 0 || Load(m->io.readError) || Load(m->closing) || Suspended(m))
    return kCannotReadAhead;
  const uint32_t used = Load(m->io.bufferUsed);
  return used >= usable ? 128 : static_cast<uint32_t>(uint64_t(used) * 128 / usable);
}

bool ShouldSwitchMovie(uint32_t current, uint32_t best) {
  return (current > 102 && best < 25) || (current > 121 && best < 64) || best < 12;
}

uint32_t PriorityStep(ZelkMovie* m) {
  if (ReadFailed(m) || Load(m->closing) || !Load(m->frameReadPending)) return 0;
  return ReadPendingPacket(m);
}

int32_t BackgroundStep(ZelkMovie* m) {
  if (Load(m->io.readError) || Load(m->closing) || Suspended(m) || m->fileImage) return 0;
  return m->io.Idle(&m->io);
}

}  // namespace iothread
}  // namespace zelk
