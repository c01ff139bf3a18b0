// The library's default IO provider: reads a movie from a file with a read-ahead ring.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/nuvfile.h"
#include "sdk/decode/io/zelkio.h"
#include "zelk/zelk.h"

// name is a path, or with ZELK_OPEN_FILE_HANDLE a pointer-sized integer holding the caller's
// file descriptor. 1 on success, 0 when the file cannot be opened.
int ZelkFileProviderOpen(IoProvider* io, const void* name, uint32_t openFlags);

namespace zelk {

// Background reads fill whole slots of this size, aligned to the same boundary in the file.
inline constexpr uint32_t kRingSlot = 0x20000;
inline constexpr uint32_t kRingAlign = 4096;
inline constexpr uint32_t kLoopPreRead = 32;

// The default provider's fields in the record's provider area. While streaming the ring holds
// the movie bytes [readPos, filePos); bufferUsed, ringFree and ringReadOff are shared with the
// other side of the ring and change only through AtomicAdd.
struct FileProviderState {
  uint64_t baseOffset;  // file position of the movie's byte 0
  NuvFileHandle file;
  uint32_t readPos;  // movie offset of the next byte ReadFrame delivers
  uint8_t* ringStart;
  uint8_t* ringEnd;
  uint32_t callerHandle;  // the caller's descriptor: never closed here
  uint32_t movieLength;   // shortened by the IO thread when the file ends early (atomic)
  uint32_t ringReadOff;   // ring offset of the byte at readPos
  uint32_t filePos;       // movie offset where the next file read starts
  uint32_t ringFree;
  uint8_t* ringWrite;    // slot that the next background chunk goes to
  uint32_t loopPending;  // the loop pre-read ran; cleared by the next file read
};

inline FileProviderState* FileState(IoProvider* io) {
  return ProviderState<FileProviderState>(io);
}

// The provider's operations, also reached through the record once the open has filled it.
uint32_t FileReadHeader(IoProvider* io, uint32_t offset, void* dest, uint32_t size);
uint32_t FileReadFrame(IoProvider* io, uint32_t frameNum, uint32_t offset, void* dest,
                       uint32_t size);
uint32_t FileGetBufferSize(IoProvider* io, uint32_t wanted);
void FileSetInfo(IoProvider* io, void* buffer, uint32_t size, uint32_t movieLength,
                 uint32_t simulateRate);
int32_t FileIdle(IoProvider* io);
void FileClose(IoProvider* io);
uint32_t FileBackgroundControl(IoProvider* io, uint32_t request);

// Helpers shared by the provider's files: each callback is used only when the handle set it.
namespace file {

inline uint32_t Load(const uint32_t& field) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(field)).load(std::memory_order_acquire);
}
inline void Store(uint32_t& field, uint32_t value) {
  std::atomic_ref<uint32_t>(field).store(value, std::memory_order_release);
}
inline void Add(IoProvider* io, uint32_t* counter, uint32_t delta) {
  if (io->AtomicAdd)
    io->AtomicAdd(counter, static_cast<int32_t>(delta));
  else
    std::atomic_ref<uint32_t>(*counter).fetch_add(delta);
}
// The statistics counters: added to here, read by the handle's statistics on the caller's thread.
inline void Count(uint32_t& counter, uint32_t delta) {
  std::atomic_ref<uint32_t>(counter).fetch_add(delta, std::memory_order_relaxed);
}
inline uint32_t Now(IoProvider* io) {
  return io->Milliseconds ? io->Milliseconds() : 0;
}
inline void Lock(IoProvider* io) {
  if (io->LockIo) io->LockIo(io);
}
inline void Unlock(IoProvider* io) {
  if (io->UnlockIo) io->UnlockIo(io);
}
inline void Throttle(IoProvider* io, uint32_t bytes, uint32_t startMs) {
  if (io->Throttle) io->Throttle(io, bytes, startMs);
}
inline void Notify(IoProvider* io, void* dest, uint32_t bytes) {
  if (io->ReadNotify) io->ReadNotify(dest, bytes);
}
// The file position of a movie offset.
inline uint64_t FilePosition(const FileProviderState* st, uint32_t offset) {
  return st->baseOffset + offset;
}
// Bytes that the ring could usefully hold from movie offset `pos` on.
inline uint32_t UsableFrom(const IoProvider* io, const FileProviderState* st, uint32_t pos) {
  const uint32_t left = Load(st->movieLength) - pos;
  return left < io->bufferSize ? left : io->bufferSize;
}
// The movie's run-time loop bit is set by the caller's thread and cleared here.
void ClearLoopFlag(IoProvider* io);

}  // namespace file
}  // namespace zelk
