// The default provider's open and its simple operations: header reads, ring sizing and set-up,
// close and the background switch. Frame reads and background reads have files of their own.
#include "sdk/decode/io/zelkfile.h"

#include <cstring>

#include "sdk/decode/zelkmovie.h"

namespace zelk {

using namespace file;

uint32_t FileReadHeader(IoProvider* io, uint32_t offset, void* dest, uint32_t size) {
  FileProviderState* st = FileState(io);
  Lock(io);
  if (offset != kIoContinue) st->filePos = offset;
  const uint32_t got = NuvFileReadAt(st->file, FilePosition(st, st->filePos), dest, size);
  if (got != size) Store(io->readError, 1);
  st->filePos += got;
  st->readPos = st->filePos;
  Store(io->bufferUsable, UsableFrom(io, st, st->filePos));
  Unlock(io);
  Notify(io, dest, got);
  return got;
}

// Room for whole slots plus the alignment of the ring's start; never less than two slots.
uint32_t FileGetBufferSize(IoProvider*, uint32_t wanted) {
  constexpr uint64_t kMin = 2 * kRingSlot + kRingAlign;
  constexpr uint64_t kMax = (UINT32_MAX & ~uint64_t(kRingSlot - 1)) + kRingAlign;
  uint64_t size = ((uint64_t(wanted) + kRingSlot - 1) & ~uint64_t(kRingSlot - 1)) + kRingAlign;
  if (size < kMin) size = kMin;
  if (size > kMax) size = kMax;
  return static_cast<uint32_t>(size);
}

void FileSetInfo(IoProvider* io, void* buffer, uint32_t size, uint32_t movieLength, uint32_t) {
  FileProviderState* st = FileState(io);
  Lock(io);
  const uintptr_t at = reinterpret_cast<uintptr_t>(buffer);
  const uintptr_t start = (at + kRingAlign - 1) & ~uintptr_t(kRingAlign - 1);
  const uintptr_t pad = start - at;
  const uint32_t room = size > pad ? static_cast<uint32_t>(size - pad) : 0;
  io->bufferSize = room & ~(kRingSlot - 1);
  st->ringStart = reinterpret_cast<uint8_t*>(start);
  st->ringEnd = st->ringStart + io->bufferSize;
  st->ringWrite = st->ringStart;
  Store(st->ringReadOff, 0);
  Store(st->ringFree, io->bufferSize);
  Store(io->bufferUsed, 0);
  st->movieLength = movieLength;
  Unlock(io);
}

void FileClose(IoProvider* io) {
  FileProviderState* st = FileState(io);
  Lock(io);
  if (!st->callerHandle) NuvFileClose(st->file);
  st->file = kNuvNoFile;
  Unlock(io);
}

uint32_t FileBackgroundControl(IoProvider* io, uint32_t request) {
  if (request & kIoSuspend) {
    Store(io->suspended, 1);
    // Taking the lock once waits for a background read in progress to finish.
    if (request & kIoAtOnce) {
      Lock(io);
      Unlock(io);
    }
  } else if (request & kIoResume) {
    Store(io->suspended, 0);
    if (request & kIoAtOnce) FileIdle(io);
  }
  return Load(io->suspended);
}

void file::ClearLoopFlag(IoProvider* io) {
  std::atomic_ref<uint32_t>(MovieOfIo(io)->openFlags).fetch_and(~uint32_t(ZELK_OPEN_LOOPING));
}

}  // namespace zelk

using namespace zelk;

// The movie's start offset is read from the record that embeds io: the owner link is not set
// while a provider opens.
int ZelkFileProviderOpen(IoProvider* io, const void* name, uint32_t openFlags) {
  FileProviderState* st = FileState(io);
  std::memset(st, 0, sizeof(*st));
  if (openFlags & ZELK_OPEN_FILE_HANDLE) {
    st->file = static_cast<NuvFileHandle>(reinterpret_cast<intptr_t>(name));
    st->callerHandle = 1;
    // The movie starts where the caller left the descriptor.
    if (!(openFlags & ZELK_OPEN_START_OFFSET)) st->baseOffset = NuvFileTell(st->file);
  } else {
    st->file = name ? NuvFileOpenRead(static_cast<const char*>(name)) : kNuvNoFile;
    if (st->file == kNuvNoFile) return 0;
  }
  if (openFlags & ZELK_OPEN_START_OFFSET) st->baseOffset = MovieOfIo(io)->startOffset;
  io->ReadHeader = FileReadHeader;
  io->ReadFrame = FileReadFrame;
  io->GetBufferSize = FileGetBufferSize;
  io->SetInfo = FileSetInfo;
  io->Idle = FileIdle;
  io->Close = FileClose;
  io->BackgroundControl = FileBackgroundControl;
  return 1;
}
