// The open's IO set-up: the movie in memory, preloaded, or streamed through a read-ahead ring
// that the IO thread keeps filled.
#include <algorithm>

#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkclose.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkopen.h"
#include "sdk/popmal.h"

namespace zelk {
namespace {

constexpr uint32_t kPreloadMargin = 0x20000;  // a read-ahead this close to the movie's size
constexpr uint32_t kImageSlack = 1024;
constexpr uint32_t kPacketSlack = 1280;

}  // namespace

// The movie in memory, preloaded, or streamed through a read-ahead ring.
const char* SetUpMovieIo(ZelkMovie* m, const void* name, uint32_t callerFlags,
                         const ZelkOpenOptions& o, bool* providerOpen) {
  const bool sizeGiven = (callerFlags & ZELK_OPEN_IO_BUFFER_SIZE) && o.ioBufferSize != 0 &&
                         o.ioBufferSize != kNoOverride;
  const uint32_t wanted = sizeGiven ? o.ioBufferSize : m->peakSecondBytes;
  const bool simulate =
      (callerFlags & ZELK_OPEN_SIMULATE) && o.simulateRate != 0 && o.simulateRate != kNoOverride;
  m->simulateRate = simulate ? o.simulateRate : 0;

  const uint32_t firstFrame = IndexEntry(m, 0) & ~1u;
  const uint64_t movieEnd = uint64_t(m->sizeField) + 8;
  const uint32_t imageBytes =
      static_cast<uint32_t>(movieEnd - std::min<uint64_t>(firstFrame, movieEnd));
  if (callerFlags & ZELK_OPEN_FROM_MEMORY) {
    m->fileImage = static_cast<const uint8_t*>(name) + firstFrame;
    m->imageBytes = imageBytes;
    m->openFlags |= ZELK_OPEN_NO_BACKGROUND_IO;
    return nullptr;
  }

  IoProvider* io = &m->io;
  uint32_t size = 0;
  if (!(m->openFlags & ZELK_OPEN_PRELOAD)) {
    size = io->GetBufferSize(io, wanted);
    if (uint64_t(size) + kPreloadMargin >= m->sizeField)
      m->openFlags |= ZELK_OPEN_PRELOAD;
    else if (size >= (m->sizeField / 10) * 9)
      size = m->sizeField + 16;
  }

  if (m->openFlags & ZELK_OPEN_PRELOAD) {
    m->openFlags |= ZELK_OPEN_NO_BACKGROUND_IO;
    if (uint64_t(imageBytes) + kImageSlack > 0xFFFFFFFFu) return kMsgOutOfMemory;
    uint8_t* image = static_cast<uint8_t*>(
        PopAllocAccount(&m->memoryUsed, imageBytes + kImageSlack, nullptr, __FILE__, __LINE__));
    if (!image) return kMsgOutOfMemory;
    m->fileImage = image;
    m->imageBytes = imageBytes;
    io->SetInfo(io, nullptr, 0, m->sizeField + 8, m->simulateRate);
    const uint32_t got = io->ReadFrame(io, 0, firstFrame, image, imageBytes);
    // A file shorter than its header says still plays the frames that it holds whole; the
    // first frame that reaches past its end is the read error.
    if (got != imageBytes) {
      m->imageBytes = got;
      m->imageShort = 1;
      io->readError = 0;
    }
    CloseProvider(io);
    *providerOpen = false;
    io->frameReadMs = 0;  // the preload is not frame reading
    return nullptr;
  }

  m->frameReadBufferSize = m->largestFrameSize + kPacketSlack;
  if (uint64_t(m->largestFrameSize) + kPacketSlack + size > 0xFFFFFFFFu) return kMsgOutOfMemory;
  PopAllocList list{};
  PopAllocPush(&list, m->frameReadBufferSize, &m->frameReadBuffer);
  m->ioBuffer = PopAllocAccount(&m->memoryUsed, size, &list, __FILE__, __LINE__);
  if (!m->ioBuffer) return kMsgOutOfMemory;
  io->SetInfo(io, m->ioBuffer, size, m->sizeField + 8, m->simulateRate);
  return nullptr;
}

// A streaming movie reads ahead on the IO thread when its lock and the thread exist.
void JoinIoThread(ZelkMovie* m) {
  if (!HasBackgroundIo(m) || m->fileImage) return;
  if (!NuvLockCreate(&m->ioLock, NUV_LOCK_KERNEL)) {
    m->openFlags |= ZELK_OPEN_NO_BACKGROUND_IO;
  } else if (!ZelkStartIoThread()) {
    NuvLockDestroy(&m->ioLock);
    m->openFlags |= ZELK_OPEN_NO_BACKGROUND_IO;
  } else {
    ServiceListAdd(m);
  }
}

// Fill the read-ahead so that it is full when the open returns.
void FillReadAhead(ZelkMovie* m) {
  if (m->fileImage) return;
  IoProvider* io = &m->io;
  if (!(m->openFlags & ZELK_OPEN_NO_FILL) && io->Idle(io) != 0) {
    if (HasBackgroundIo(m)) SetIoCurrentMovie(m);
    while (io->Idle(io) != 0) {
    }
  }
  ZelkWakeIoThread();
}

}  // namespace zelk
