// The async decode threads "ZelkAsy0" to "ZelkAsy7": each takes decode requests from its work
// queue, runs the frame's part on its processor and reports the part in its completion queue.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/nuvlock.h"
#include "platform/nuvsemaphore.h"

struct ZelkMovie;

namespace zelk {

inline constexpr uint32_t kAsyncThreadCount = 8;
inline constexpr uint32_t kAsyncRingBytes = 384;
inline constexpr uint32_t kAsyncQueueMaxCount = 256;
inline constexpr uint32_t kAsyncMaxWakes = 16;

// A message ring between any number of putters and takers.
struct AsyncQueue {
  NuvSemaphore semaphore;  // one count per message or wake-up not yet taken
  NuvLock lock;            // around the ring and its positions
  std::atomic<uint32_t> count;
  uint32_t readPos, writePos;
  std::atomic<uint32_t> ready;
  uint8_t ring[kAsyncRingBytes];
};

// Messages. A request is the movie pointer with the slot in bit 0 and the parts in bits 1 and 2
// (the record is 32-byte aligned); 0 stops the thread. Words are pointer-sized.
using AsyncRequest = uintptr_t;
inline constexpr AsyncRequest kAsyncStop = 0;
inline constexpr AsyncRequest kAsyncSlotBit = 1;
inline constexpr AsyncRequest kAsyncPartsMask = 6;
inline constexpr AsyncRequest kAsyncFlagMask = 7;
struct AsyncCompletion {
  AsyncRequest request;  // with the parts cleared
  uint32_t result;       // of ZelkDecodeCore
};

// Slot words of a movie: 0, or the thread number | kSlotInFlight | kSlotUncollected.
inline constexpr uint32_t kSlotThreadMask = 0xFF;
inline constexpr uint32_t kSlotUncollected = 0x100;
inline constexpr uint32_t kSlotInFlight = 0x200;

// The async error text: one of the fixed messages, or null. Set by each async operation.
const char* AsyncError();
void SetAsyncError(const char* text);
inline constexpr const char* kMsgQueueFull = "Async queue full.";
inline constexpr const char* kMsgBrokenQueue = "Broken async queue.";
inline constexpr const char* kMsgOutOfRange = "Out of range thread number.";
inline constexpr const char* kMsgAlreadyLoaded = "Already loaded on this thread number.";
inline constexpr const char* kMsgInvalidThread = "Invalid thread number.";
inline constexpr const char* kMsgCreateThread = "CreateThread failed.";
inline constexpr const char* kMsgCreateSemaphore = "CreateSemaphore failed.";
inline constexpr const char* kMsgCreateMutex = "CreateMutex failed.";

// Makes an empty queue; null or the failure's message (nothing is left made then).
const char* AsyncQueueInit(AsyncQueue* queue);
void AsyncQueueDestroy(AsyncQueue* queue);
// 1 when the message is in the ring; a full ring is an error, never a wait.
int AsyncQueuePut(AsyncQueue* queue, const void* data, uint32_t size);
// Waits for a message (a negative timeout waits for ever) and takes up to `size` bytes of it.
// Bytes taken: 0 when the wait failed or a wake-up carried no data.
// *timedOut (when given) tells a wait whose time ran out from the other cases.
uint32_t AsyncQueueTake(AsyncQueue* queue, void* buffer, uint32_t size, int64_t timeoutMicroseconds,
                        bool* timedOut = nullptr);
// Wakes whoever waits on thread n's completion queue, without a message. 1 or 0.
int AsyncWakeCompletion(uint32_t n);

// Whether thread n was started (it may have taken a stop since).
bool AsyncThreadStarted(uint32_t n);
AsyncQueue* AsyncWorkQueue(uint32_t n);
AsyncQueue* AsyncCompletionQueue(uint32_t n);
// Puts the stop message and waits until the thread has ended. Its queues and number stay taken.
void StopAsyncThread(uint32_t n);

// Queues parts (1 to 3) of the movie's frame on thread n (any number; one not started is
// refused) for the movie's slot 0 or 1 and marks
// the slot in flight. 1 when queued; else the async error text tells why.
int AsyncQueueFramePart(ZelkMovie* movie, uint32_t n, uint32_t slot, uint32_t parts);
// Takes completions until neither slot of the movie is uncollected, passing on those of other
// movies, then clears both slots.
void AsyncCollectFrame(ZelkMovie* movie);

}  // namespace zelk
