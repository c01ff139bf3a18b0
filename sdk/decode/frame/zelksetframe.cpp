// ZelkSetFrame: the current frame's packet, in memory or on its way.
#include "sdk/decode/frame/zelksetframe.h"

#include <algorithm>
#include <atomic>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

constexpr uint32_t kLoopResyncMs = 300000;  // a movie looping for hours must not drift
constexpr uintptr_t kPacketAlign = 128;

void MarkLoop(ZelkMovie* m) {
  const uint32_t now = HandleMilliseconds();
  if (m->loopTime == 0) {
    m->loopTime = now;
  } else if (now - m->loopTime > kLoopResyncMs) {
    m->loopTime = now;
    m->loopResync = 1;
  }
}

// In memory the packet is addressed in place. A damaged index may point past the movie's end;
// the packet is then cut at the end of the image. A preload cut short by the file's end gives
// a read error for a packet that it does not hold whole.
void PlaceInMemory(ZelkMovie* m) {
  const uint32_t from = m->readOffset - (IndexEntry(m, 0) & ~1u);
  if (m->imageShort && uint64_t(from) + m->framePacketSize > m->imageBytes) SetReadError(m);
  const uint32_t at = std::min(from, m->imageBytes);
  m->framePacket = const_cast<uint8_t*>(m->fileImage) + at;
  m->framePacketSize = std::min(m->framePacketSize, m->imageBytes - at);
  std::atomic_ref<uint32_t>(m->frameReadPending).store(0, std::memory_order_release);
}

// The packet goes where its address is congruent to its file offset modulo 128. A packet larger
// than the header's largest frame size (a damaged index) is cut to the buffer.
void PlaceInReadBuffer(ZelkMovie* m) {
  const uintptr_t buffer = reinterpret_cast<uintptr_t>(m->frameReadBuffer);
  const uintptr_t at =
      ((buffer + 256) & ~(kPacketAlign - 1)) + (m->readOffset % kPacketAlign) - kPacketAlign;
  m->framePacket = reinterpret_cast<uint8_t*>(at);
  const uintptr_t room = buffer + m->frameReadBufferSize - at;
  m->framePacketSize = static_cast<uint32_t>(std::min<uintptr_t>(m->framePacketSize, room));
}

// Asked before the packet is marked pending: once it is, the IO thread may move the window.
bool InBufferedWindow(ZelkMovie* m) {
  const uint32_t used = std::atomic_ref<uint32_t>(m->io.bufferUsed).load();
  const uint32_t start = std::atomic_ref<uint32_t>(m->frameWindowStart).load();
  return m->readOffset >= start &&
         uint64_t(m->readOffset) + m->framePacketSize <= uint64_t(start) + used;
}

// The packet's place and size are published to the IO thread by the release store.
void MarkPending(ZelkMovie* m) {
  std::atomic_ref<uint32_t>(m->frameReadPending).store(1, std::memory_order_release);
}

}  // namespace

void ZelkSetFrame(ZelkMovie* m, uint32_t number) {
  const uint32_t i = (number == 0 ? 1 : number) - 1;
  m->lastLateTest = 0;
  ServiceSoundOnCaller(m);
  m->prevFrameNum = m->frameNum;
  ZelkWaitFrameRead(m);
  if (i == 0) MarkLoop(m);

  const uint32_t entry = IndexEntry(m, i);
  m->readFrameNum = i + 1;
  m->readOffset = entry & ~1u;
  m->frameIsKey = entry & 1u;
  m->framePacketSize = (IndexEntry(m, i + 1) & ~1u) - m->readOffset;

  if (m->fileImage) {
    PlaceInMemory(m);
  } else {
    PlaceInReadBuffer(m);
    const bool buffered = InBufferedWindow(m);
    MarkPending(m);
    if (buffered)
      ZelkWaitFrameRead(m);
    else if (HasBackgroundIo(m))
      ZelkWakeIoThread();
  }
  ServiceSoundOnCaller(m);
  // The sound thread reads the frame number while it pumps.
  std::atomic_ref<uint32_t>(m->frameNum).store(i + 1, std::memory_order_relaxed);
}

}  // namespace zelk
