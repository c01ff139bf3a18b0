// Starting the numbered async decode threads, their loop, and the wake-up of a completion queue.
#include "sdk/decode/frame/zelkasyncthread.h"

#include <mutex>

#include "platform/nuvcpu.h"
#include "platform/nuvthread.h"
#include "sdk/decode/frame/zelkdoframe.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

constexpr uint32_t kAsyncStackBytes = 81920;
constexpr char kThreadNames[kAsyncThreadCount][9] = {
    "ZelkAsy0", "ZelkAsy1", "ZelkAsy2", "ZelkAsy3", "ZelkAsy4", "ZelkAsy5", "ZelkAsy6", "ZelkAsy7"};

struct AsyncThread {
  AsyncQueue work;
  AsyncQueue completion;
  NuvThread thread;
};

AsyncThread g_threads[kAsyncThreadCount];
std::atomic<uint32_t> g_started{0};  // bit n: thread n was started
std::mutex g_startLock;              // two starts of one number never interleave

uint32_t WorkerLoop(uintptr_t n) {
  AsyncThread& t = g_threads[n];
  for (;;) {
    AsyncRequest request;
    if (AsyncQueueTake(&t.work, &request, sizeof request, -1) != sizeof request) continue;
    if (request == kAsyncStop) return 0;
    ZelkMovie* movie = reinterpret_cast<ZelkMovie*>(request & ~kAsyncFlagMask);
    const uint32_t parts = uint32_t(request >> 1) & 3;
    const AsyncCompletion done{request & ~kAsyncPartsMask, ZelkDecodeCore(movie, parts)};
    // A lost completion would leave its waiter waiting for ever: with the ring full, wait until
    // the waiters have taken some.
    while (!AsyncQueuePut(&t.completion, &done, sizeof done)) NuvSleepBoosted();
  }
}

const char* StartThread(uint32_t n) {
  AsyncThread& t = g_threads[n];
  if (const char* failed = AsyncQueueInit(&t.work)) return failed;
  if (const char* failed = AsyncQueueInit(&t.completion)) {
    AsyncQueueDestroy(&t.work);
    return failed;
  }
  if (!NuvThreadCreate(&t.thread, WorkerLoop, kAsyncStackBytes, n, kThreadNames[n])) {
    AsyncQueueDestroy(&t.completion);
    AsyncQueueDestroy(&t.work);
    return kMsgCreateThread;
  }
  // The two halves of a frame land on different processors.
  const NuvTopology* topology = NuvProcessorTopology();
  NuvThreadSetProcessor(&t.thread, topology->order[n % topology->processorCount]);
  return nullptr;
}

}  // namespace

bool AsyncThreadStarted(uint32_t n) {
  return n < kAsyncThreadCount && (g_started.load(std::memory_order_acquire) >> n & 1);
}
AsyncQueue* AsyncWorkQueue(uint32_t n) {
  return &g_threads[n].work;
}
AsyncQueue* AsyncCompletionQueue(uint32_t n) {
  return &g_threads[n].completion;
}

void StopAsyncThread(uint32_t n) {
  if (!AsyncThreadStarted(n)) return;
  const AsyncRequest stop = kAsyncStop;
  if (AsyncQueuePut(AsyncWorkQueue(n), &stop, sizeof stop)) NuvThreadJoin(&g_threads[n].thread);
}

int AsyncWakeCompletion(uint32_t n) {
  if (n >= kAsyncThreadCount) {
    SetAsyncError(kMsgOutOfRange);
    return 0;
  }
  if (!AsyncThreadStarted(n)) {
    SetAsyncError(kMsgInvalidThread);
    return 0;
  }
  AsyncQueue* q = AsyncCompletionQueue(n);
  if (!q->ready.load(std::memory_order_acquire)) {
    SetAsyncError(kMsgBrokenQueue);
    return 0;
  }
  // A bounded number of wake-ups is enough: each waiter looks at its slots again when woken.
  if (q->count.load() < kAsyncMaxWakes) {
    q->count.fetch_add(1);
    NuvSemaphoreRelease(&q->semaphore, 1);
  }
  return 1;
}

}  // namespace zelk

extern "C" int ZelkStartAsyncThread(uint32_t n) {
  using namespace zelk;
  SetAsyncError(nullptr);
  if (n >= kAsyncThreadCount) {
    SetAsyncError(kMsgOutOfRange);
    return 0;
  }
  std::lock_guard<std::mutex> hold(g_startLock);
  if (AsyncThreadStarted(n)) {
    SetAsyncError(kMsgAlreadyLoaded);
    return 0;
  }
  if (const char* failed = StartThread(n)) {
    SetAsyncError(failed);
    return 0;
  }
  g_started.fetch_or(1u << n, std::memory_order_acq_rel);
  return 1;
}
