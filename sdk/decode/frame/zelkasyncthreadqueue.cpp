// The message rings of the async threads: fixed 384-byte rings under a lock, with a semaphore
// that counts the messages and wake-ups a taker may wait for.
#include <algorithm>
#include <cstring>

#include "sdk/decode/frame/zelkasyncthread.h"

namespace zelk {
namespace {

std::atomic<const char*> g_asyncError{nullptr};

// Copies `size` bytes between the ring at `pos` and `bytes`, wrapping at the ring's end.
void RingCopyIn(AsyncQueue* q, uint32_t pos, const uint8_t* bytes, uint32_t size) {
  const uint32_t first = std::min(size, kAsyncRingBytes - pos);
  std::memcpy(q->ring + pos, bytes, first);
  std::memcpy(q->ring, bytes + first, size - first);
}
void RingCopyOut(const AsyncQueue* q, uint32_t pos, uint8_t* bytes, uint32_t size) {
  const uint32_t first = std::min(size, kAsyncRingBytes - pos);
  std::memcpy(bytes, q->ring + pos, first);
  std::memcpy(bytes + first, q->ring, size - first);
}

// Rounded up; 0xFFFFFFFF is the semaphore's "for ever".
uint32_t WaitMilliseconds(int64_t timeoutMicroseconds) {
  if (timeoutMicroseconds < 0) return NUV_WAIT_FOREVER;
  const uint64_t ms = (uint64_t(timeoutMicroseconds) + 999) / 1000;
  return ms >= NUV_WAIT_FOREVER ? NUV_WAIT_FOREVER : uint32_t(ms);
}

}  // namespace

const char* AsyncError() {
  return g_asyncError.load(std::memory_order_acquire);
}
void SetAsyncError(const char* text) {
  g_asyncError.store(text, std::memory_order_release);
}

const char* AsyncQueueInit(AsyncQueue* q) {
  if (!NuvSemaphoreCreate(&q->semaphore, 0, kAsyncQueueMaxCount)) return kMsgCreateSemaphore;
  if (!NuvLockCreate(&q->lock, NUV_LOCK_FAST)) {
    NuvSemaphoreDestroy(&q->semaphore);
    return kMsgCreateMutex;
  }
  q->count.store(0);
  q->readPos = q->writePos = 0;
  q->ready.store(1, std::memory_order_release);
  return nullptr;
}

void AsyncQueueDestroy(AsyncQueue* q) {
  if (!q->ready.exchange(0)) return;
  NuvLockDestroy(&q->lock);
  NuvSemaphoreDestroy(&q->semaphore);
}

int AsyncQueuePut(AsyncQueue* q, const void* data, uint32_t size) {
  NuvLockTake(&q->lock);
  int32_t free = int32_t(q->readPos) - int32_t(q->writePos);
  if (free <= 0) free += kAsyncRingBytes;
  // The last 4 bytes stay free, so equal positions always mean an empty ring.
  if (free - 4 < int32_t(size)) {
    NuvLockRelease(&q->lock);
    SetAsyncError(kMsgQueueFull);
    return 0;
  }
  RingCopyIn(q, q->writePos, static_cast<const uint8_t*>(data), size);
  q->writePos = (q->writePos + size) % kAsyncRingBytes;
  NuvSemaphoreRelease(&q->semaphore, 1);
  q->count.fetch_add(1);
  NuvLockRelease(&q->lock);
  return 1;
}

uint32_t AsyncQueueTake(AsyncQueue* q, void* buffer, uint32_t size, int64_t timeoutMicroseconds,
                        bool* timedOut) {
  if (timedOut) *timedOut = false;
  if (!q->ready.load(std::memory_order_acquire)) {
    SetAsyncError(kMsgBrokenQueue);
    return 0;
  }
  if (!NuvSemaphoreWait(&q->semaphore, WaitMilliseconds(timeoutMicroseconds))) {
    if (timedOut) *timedOut = true;
    return 0;
  }
  q->count.fetch_sub(1);
  NuvLockTake(&q->lock);
  int32_t available = int32_t(q->writePos) - int32_t(q->readPos);
  if (available < 0) available += kAsyncRingBytes;
  const uint32_t n = std::min(size, uint32_t(available));
  RingCopyOut(q, q->readPos, static_cast<uint8_t*>(buffer), n);
  q->readPos = (q->readPos + n) % kAsyncRingBytes;
  NuvLockRelease(&q->lock);
  return n;
}

}  // namespace zelk
