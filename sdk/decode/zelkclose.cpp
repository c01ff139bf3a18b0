// ZelkCloseMovie: stop everything that may still reach into the movie, then free it all.
#include "sdk/decode/zelkclose.h"

#include <atomic>
#include <cstring>

#include "platform/nuvmem.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkglobal.h"

namespace zelk {
namespace {

std::atomic<AsyncCloseHook> g_asyncCloseHook{nullptr};

void DestroyIfMade(NuvLock* lock) {
  if (lock->flags) NuvLockDestroy(lock);
}

// After this no IO pass is inside the movie and the thread no longer serves it first. The
// thread gives back the IO lock before the priority lock, so the latter is waited for too.
void LeaveIoThread(ZelkMovie* m) {
  if (HasBackgroundIo(m)) {
    TakeListAndMovieLock(&m->ioLock);
    ClearIoCurrentMovie(m);
    ReleaseListAndMovieLock(&m->ioLock);
    TakeLock(&m->priorityIoLock);
    ReleaseLock(&m->priorityIoLock);
  }
  ClearIoCurrentMovie(m);
}

void FreeIo(ZelkMovie* m) {
  if (!m->fileImage) {
    CloseProvider(&m->io);
    NuvFree(m->ioBuffer);
  } else if (!(OpenFlags(m) & ZELK_OPEN_FROM_MEMORY)) {
    NuvFree(const_cast<uint8_t*>(m->fileImage));
  }
}

}  // namespace

void InstallAsyncCloseHook(AsyncCloseHook hook) {
  g_asyncCloseHook.store(hook);
}

void CloseProvider(IoProvider* io) {
  NuvLock* lock = &Globals().io;
  TakeLock(lock);
  if (io->Close) io->Close(io);
  ReleaseLock(lock);
}

void CloseMovie(ZelkMovie* m) {
  std::atomic_ref<uint32_t>(m->closing)
      .store(1, std::memory_order_release);  // read by the IO thread
  m->paused = 1;
  PauseSoundTracks(m);
  if (AsyncCloseHook hook = g_asyncCloseHook.load()) hook(m);
  if (m->onServiceList) ServiceListRemove(m);
  LeaveIoThread(m);
  WaitSoundServiceOut(m);
  CloseSoundTracks(m);
  FreeIo(m);

  const bool backgroundIo = HasBackgroundIo(m);
  const bool soundService = SoundOnServiceThread(m);
  if (backgroundIo) DestroyIfMade(&m->ioLock);
  DestroyIfMade(&m->priorityIoLock);
  if (soundService) DestroyIfMade(&m->soundLock);

  NuvFree(m->frameBufferBlock);
  NuvFree(m->changeMapA);
  if (m->changeMapB != m->changeMapA) NuvFree(m->changeMapB);

  ReleaseSoundService(m);
  if (backgroundIo) ZelkReleaseIoThread((OpenFlags(m) & ZELK_OPEN_KEEP_SERVICES) != 0);

  std::memset(static_cast<void*>(m), 0, sizeof(ZelkMovie));
  NuvFree(m);
}

}  // namespace zelk

extern "C" void ZelkCloseMovie(HZELK movie) {
  if (movie) zelk::CloseMovie(zelk::MovieOf(movie));
}
