// Numbered threads on pthreads. A thread holds one of 64 slots from creation until it is released,
// by its joiner or, when the joiner gave up waiting (it joined itself), by the thread on its way
// out.
#include "platform/nuvthread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/nuvcpu.h"
#include "platform/nuvthreadcount.h"
#include "platform/nuvtopologyorder.h"

namespace {

constexpr int32_t kRunning = 1;
constexpr int32_t kDetached = 3;
constexpr int32_t kJoined = static_cast<int32_t>(0x80000000u);
constexpr int32_t kCreateFailed = 1;
constexpr int32_t kReleased = -1;
constexpr intptr_t kNoHandle = -1;

constexpr uint32_t kSlotWords = 2;
// Windows reserves at least this much for every thread stack and commits the requested size on
// demand; Linux also commits stack pages only when touched, so reserving as much costs nothing and
// spares small requests (32 KiB for the service threads) an overflow in deeper library calls.
constexpr size_t kMinimumStack = size_t{1} << 20;
// The kernel keeps 15 characters of a thread name (what debuggers and top -H show).
constexpr size_t kNameLength = 15;

constexpr int32_t kNameThreads = 1;
constexpr int32_t kNeverNameThreads = -1;

std::atomic<uint32_t> g_slotMap[kSlotWords];
std::atomic<uint32_t> g_liveThreads;
std::atomic<uint64_t> g_creationCounter;
std::atomic<int32_t> g_namingMode;  // 0 until the first creation decides
thread_local NuvThread* t_current;

void DecideNaming() {
  if (g_namingMode.load(std::memory_order_relaxed) != 0) return;
  const char* value = std::getenv("NUV_NO_SET_THREAD_NAMES");
  g_namingMode.store(value && value[0] == '1' ? kNeverNameThreads : kNameThreads,
                     std::memory_order_relaxed);
}

int32_t ClaimSlot() {
  for (uint32_t word = 0; word < kSlotWords; ++word) {
    uint32_t bits = g_slotMap[word].load(std::memory_order_relaxed);
    while (bits != ~0u) {
      const auto bit = static_cast<uint32_t>(std::countr_one(bits));
      if (g_slotMap[word].compare_exchange_weak(bits, bits | (1u << bit),
                                                std::memory_order_acq_rel)) {
        return static_cast<int32_t>(word * 32 + bit);
      }
    }
  }
  return -1;
}

void FreeSlot(uint32_t slot) {
  g_slotMap[slot / 32].fetch_and(~(1u << (slot % 32)), std::memory_order_acq_rel);
}

// Leaves the record so that joining or releasing it does nothing.
void MarkFailed(NuvThread* thread) {
  thread->handle.store(kNoHandle, std::memory_order_relaxed);
  thread->joinState.store(kCreateFailed, std::memory_order_relaxed);
  thread->state.store(0, std::memory_order_release);
}

void NameSelf(const char* name) {
  char shortName[kNameLength + 1] = {};
  std::strncpy(shortName, name, kNameLength);
  pthread_setname_np(pthread_self(), shortName);
}

void* ThreadBody(void* argument) {
  auto* thread = static_cast<NuvThread*>(argument);
  t_current = thread;
  thread->handle.store(static_cast<intptr_t>(pthread_self()), std::memory_order_relaxed);
  if (thread->name && thread->name[0] &&
      g_namingMode.load(std::memory_order_relaxed) == kNameThreads) {
    NameSelf(thread->name);
  }
  // The creator waits for the id, so the record is complete when NuvThreadCreate returns.
  std::atomic_ref<uint32_t> threadId(thread->threadId);
  threadId.store(static_cast<uint32_t>(gettid()), std::memory_order_release);
  threadId.notify_all();

  const uint32_t result = thread->entry(thread->userValue);

  // Unless a joiner left the release to us, the record belongs to its owner again after this
  // store; the wake-up that follows only hands its address to the kernel.
  const int32_t state = thread->state.fetch_and(~1, std::memory_order_acq_rel);
  thread->state.notify_all();
  if (state == kDetached) NuvThreadRelease(thread);
  t_current = nullptr;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}

}  // namespace

uint64_t NuvCounterNext() {
  return g_creationCounter.fetch_add(1, std::memory_order_relaxed);
}

uint32_t NuvLiveThreadCount() {
  return g_liveThreads.load(std::memory_order_acquire);
}

int NuvThreadCreate(NuvThread* thread, NuvThreadEntry entry, uint32_t stackSize,
                    uintptr_t userValue, const char* name) {
  thread->uniqueId = NuvCounterNext();
  DecideNaming();
  const int32_t slot = ClaimSlot();
  if (slot < 0) {
    MarkFailed(thread);
    return 0;
  }
  thread->entry = entry;
  thread->userValue = userValue;
  thread->name = name;
  thread->slot = static_cast<uint32_t>(slot);
  thread->threadId = 0;
  thread->handle.store(kNoHandle, std::memory_order_relaxed);
  thread->state.store(kRunning, std::memory_order_relaxed);
  thread->joinState.store(0, std::memory_order_relaxed);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::max<size_t>(stackSize, kMinimumStack));
  // The new thread runs at the creator's priority and policy.
  pthread_attr_setinheritsched(&attributes, PTHREAD_INHERIT_SCHED);
  g_liveThreads.fetch_add(1, std::memory_order_acq_rel);
  pthread_t handle;  // the thread stores it in the record itself, before it reports its id
  const int refused = pthread_create(&handle, &attributes, ThreadBody, thread);
  pthread_attr_destroy(&attributes);
  if (refused) {
    g_liveThreads.fetch_sub(1, std::memory_order_acq_rel);
    MarkFailed(thread);
    FreeSlot(thread->slot);
    return 0;
  }
  std::atomic_ref<uint32_t>(thread->threadId).wait(0, std::memory_order_acquire);
  return 1;
}

void NuvThreadSetProcessor(NuvThread* thread, int32_t processor) {
  if (!thread) thread = t_current;
  const NuvTopology* topology = NuvProcessorTopology();
  if (processor == -1) {
    processor = topology->order[(thread ? thread->slot : 0) % topology->processorCount];
  }
  // Never outside the process's processors, and never with placement turned off.
  if (!NuvMayPlaceOn(*topology, processor)) return;
  pthread_t target = pthread_self();
  if (thread) {
    const intptr_t handle = thread->handle.load(std::memory_order_acquire);
    if (handle == kNoHandle) return;
    target = static_cast<pthread_t>(handle);
  }
  cpu_set_t processors;
  CPU_ZERO(&processors);
  CPU_SET(processor, &processors);
  // Refused when a cpuset changed since the topology was read; the scheduler then decides.
  pthread_setaffinity_np(target, sizeof processors, &processors);
}

void NuvThreadJoin(NuvThread* thread) {
  // A thread joining itself cannot wait for its own end; it is left to release itself.
  if (thread->joinState.load(std::memory_order_acquire) == 0 && t_current != thread) {
    for (int32_t state; (state = thread->state.load(std::memory_order_acquire)) & 1;) {
      thread->state.wait(state, std::memory_order_acquire);
    }
    int32_t waited = 0;  // a release in the meantime keeps its mark
    thread->joinState.compare_exchange_strong(waited, kJoined, std::memory_order_acq_rel);
  }
  int32_t state = kRunning;
  if (thread->state.compare_exchange_strong(state, kDetached, std::memory_order_acq_rel)) {
    thread->state.notify_all();  // other joiners wait for the running bit, not for this value
  } else if (state == 0) {
    NuvThreadRelease(thread);
  }
}

void NuvThreadRelease(NuvThread* thread) {
  thread->joinState.store(kReleased, std::memory_order_release);
  const uint32_t slot = thread->slot;
  // The last touch of the record: once the handle reads -1 its owner may reuse the storage.
  const intptr_t handle = thread->handle.exchange(kNoHandle, std::memory_order_acq_rel);
  if (handle == kNoHandle) return;
  // The last live thread would drop a 1-ms timer resolution request here on Windows; Linux timers
  // need none.
  g_liveThreads.fetch_sub(1, std::memory_order_acq_rel);
  FreeSlot(slot);
  if (t_current == thread) t_current = nullptr;
  // Nobody waits on the pthread itself: detaching lets it clean up after its last instruction.
  pthread_detach(static_cast<pthread_t>(handle));
}
