// The queue traffic of one frame: a request per part into a thread's work queue, and collecting
// the completions, passing on those that belong to another movie's waiter.
#include <atomic>

#include "sdk/decode/frame/zelkasyncthread.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

// Several waiters may share a completion queue, and the wake-up that passes a completion on can
// be taken by a waiter other than the one it was meant for. Waiting in slices lets every waiter
// look at its slots again soon, so such a wake-up is never lost for good.
constexpr int64_t kCollectSliceMicroseconds = 2000;

// Slot words are read and changed by the waiters of other movies too.
std::atomic_ref<uint32_t> Slot(ZelkMovie* m, uint32_t slot) {
  return std::atomic_ref<uint32_t>(slot ? m->asyncSlot1 : m->asyncSlot0);
}

// The slot's completion is collected. The movie's own waiter may finish and the movie be closed
// right after, so nothing of it is touched afterwards.
void MarkCollected(ZelkMovie* m, uint32_t slot) {
  Slot(m, slot).fetch_and(~kSlotUncollected, std::memory_order_acq_rel);
}

void HandOn(const AsyncCompletion& done, ZelkMovie* waiter) {
  ZelkMovie* owner = reinterpret_cast<ZelkMovie*>(done.request & ~kAsyncFlagMask);
  const uint32_t slot = uint32_t(done.request & kAsyncSlotBit);
  if (owner == waiter) {
    MarkCollected(owner, slot);
    return;
  }
  const uint32_t thread = Slot(owner, slot).load(std::memory_order_acquire) & kSlotThreadMask;
  MarkCollected(owner, slot);
  AsyncWakeCompletion(thread);
}

}  // namespace

int AsyncQueueFramePart(ZelkMovie* m, uint32_t n, uint32_t slot, uint32_t parts) {
  if (!AsyncThreadStarted(n)) {
    SetAsyncError(kMsgInvalidThread);
    return 0;
  }
  // The slot is marked before the request is visible, so that a fast completion finds it.
  Slot(m, slot).store(n | kSlotInFlight | kSlotUncollected, std::memory_order_release);
  const AsyncRequest request =
      reinterpret_cast<AsyncRequest>(m) | (AsyncRequest(parts) << 1) | slot;
  if (AsyncQueuePut(AsyncWorkQueue(n), &request, sizeof request)) return 1;
  Slot(m, slot).store(0, std::memory_order_release);
  return 0;
}

void AsyncCollectFrame(ZelkMovie* m) {
  for (;;) {
    bool waiting = false;
    for (uint32_t slot = 0; slot < 2; ++slot) {
      const uint32_t word = Slot(m, slot).load(std::memory_order_acquire);
      if (!(word & kSlotUncollected)) continue;
      waiting = true;
      AsyncCompletion done;
      bool timedOut;
      const uint32_t got = AsyncQueueTake(AsyncCompletionQueue(word & kSlotThreadMask), &done,
                                          sizeof done, kCollectSliceMicroseconds, &timedOut);
      if (got == sizeof done) {
        HandOn(done, m);
      } else if (const char* text = AsyncError(); text && !timedOut) {
        // A wake-up without data or a broken queue; a slice that ran out only looks again.
        ZelkSetError(text);
      }
    }
    if (!waiting) break;
  }
  Slot(m, 0).store(0, std::memory_order_release);
  Slot(m, 1).store(0, std::memory_order_release);
}

}  // namespace zelk
