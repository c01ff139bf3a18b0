// Numbered threads on Windows threads. A thread holds one of 64 slots from creation until it is
// released, by its joiner or, when the joiner could not wait (it joined itself), by the thread on
// its way out. While any thread lives, the system timer runs at 1 ms resolution.
#include "platform/nuvthread.h"

#include <windows.h>

#include <atomic>
#include <bit>
#include <mutex>

#include "platform/nuvcpu.h"
#include "platform/nuvthreadcount.h"
#include "platform/nuvtopologyorder.h"
#include "platform/win32/nuvenvironment.h"
#include "platform/win32/nuvoptional.h"
#include "platform/win32/nuvthreadname.h"

namespace {

constexpr int32_t kRunning = 1;
constexpr int32_t kDetached = 3;
constexpr int32_t kJoined = static_cast<int32_t>(0x80000000u);
constexpr int32_t kCreateFailed = 1;
constexpr int32_t kReleased = -1;
constexpr intptr_t kNoHandle = -1;

constexpr uint32_t kSlotWords = 2;

constexpr int32_t kNameThreads = 1;
constexpr int32_t kNeverNameThreads = -1;

std::atomic<uint32_t> g_slotMap[kSlotWords];
std::atomic<uint32_t> g_liveThreads;
std::atomic<uint64_t> g_creationCounter;
std::atomic<int32_t> g_namingMode;  // 0 until the first creation decides

// Joiners copy the handle under this lock and the release retires it under the same lock, so a
// joiner never waits on a handle that has been closed (or reused) under it.
SRWLOCK g_handleGuard = SRWLOCK_INIT;

using SetIdealProcessor = DWORD(WINAPI*)(HANDLE, DWORD);
NuvOptionalCall<SetIdealProcessor> g_setIdealProcessor{"kernel32.dll", "SetThreadIdealProcessor"};

// The calling thread's record; TLS_OUT_OF_INDEXES where the system had no index to give.
DWORD TlsIndex() {
  static const DWORD index = TlsAlloc();
  return index;
}

NuvThread* Current() {
  const DWORD index = TlsIndex();
  return index == TLS_OUT_OF_INDEXES ? nullptr : static_cast<NuvThread*>(TlsGetValue(index));
}

void SetCurrent(NuvThread* thread) {
  const DWORD index = TlsIndex();
  if (index != TLS_OUT_OF_INDEXES) TlsSetValue(index, thread);
}

void DecideNaming() {
  if (g_namingMode.load(std::memory_order_relaxed) != 0) return;
  g_namingMode.store(
      NuvEnvironmentSwitch("NUV_NO_SET_THREAD_NAMES") ? kNeverNameThreads : kNameThreads,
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

void AddLiveThread() {
  if (g_liveThreads.fetch_add(1, std::memory_order_acq_rel) == 0) timeBeginPeriod(1);
}

void DropLiveThread() {
  if (g_liveThreads.fetch_sub(1, std::memory_order_acq_rel) == 1) timeEndPeriod(1);
}

DWORD WINAPI ThreadBody(void* argument) {
  auto* thread = static_cast<NuvThread*>(argument);
  SetCurrent(thread);
  if (thread->name && thread->name[0] &&
      g_namingMode.load(std::memory_order_relaxed) == kNameThreads) {
    NuvNameThisThread(thread->name);
  }
  const uint32_t result = thread->entry(thread->userValue);
  // Unless a joiner left the release to us, the record belongs to its owner again after this.
  const int32_t state = thread->state.fetch_and(~1, std::memory_order_acq_rel);
  if (state == kDetached) NuvThreadRelease(thread);
  SetCurrent(nullptr);
  return result;
}

// Waits without time limit until the thread has ended. False when it was released meanwhile.
bool WaitForEnd(NuvThread* thread) {
  HANDLE copy = nullptr;
  AcquireSRWLockShared(&g_handleGuard);
  const intptr_t handle = thread->handle.load(std::memory_order_acquire);
  const HANDLE process = GetCurrentProcess();
  const bool copied =
      handle != kNoHandle && DuplicateHandle(process, reinterpret_cast<HANDLE>(handle), process,
                                             &copy, SYNCHRONIZE, FALSE, 0);
  ReleaseSRWLockShared(&g_handleGuard);
  if (!copied) return false;
  const bool ended = WaitForSingleObject(copy, INFINITE) == WAIT_OBJECT_0;
  CloseHandle(copy);
  return ended;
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
  TlsIndex();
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
  thread->state.store(kRunning, std::memory_order_relaxed);
  thread->joinState.store(0, std::memory_order_relaxed);
  DWORD threadId = 0;
  // Suspended, so that the record is complete (handle, id, priority) before the thread runs.
  const HANDLE handle =
      CreateThread(nullptr, stackSize, ThreadBody, thread, CREATE_SUSPENDED, &threadId);
  if (!handle) {
    MarkFailed(thread);
    FreeSlot(thread->slot);
    return 0;
  }
  thread->handle.store(reinterpret_cast<intptr_t>(handle), std::memory_order_relaxed);
  thread->threadId = threadId;
  SetThreadPriority(handle, GetThreadPriority(GetCurrentThread()));
  AddLiveThread();
  ResumeThread(handle);
  return 1;
}

void NuvThreadSetProcessor(NuvThread* thread, int32_t processor) {
  if (!thread) thread = Current();
  const NuvTopology* topology = NuvProcessorTopology();
  if (processor == -1) {
    processor = topology->order[(thread ? thread->slot : 0) % topology->processorCount];
  }
  // Never outside the process's processors, and never with placement turned off.
  if (!NuvMayPlaceOn(*topology, processor)) return;
  HANDLE target = GetCurrentThread();
  if (thread) {
    const intptr_t handle = thread->handle.load(std::memory_order_acquire);
    if (handle == kNoHandle) return;
    target = reinterpret_cast<HANDLE>(handle);
  }
  if (const SetIdealProcessor setIdeal = g_setIdealProcessor.Get()) {
    setIdeal(target, static_cast<DWORD>(processor));
  } else {
    SetThreadAffinityMask(target, DWORD_PTR{1} << processor);
  }
}

void NuvThreadJoin(NuvThread* thread) {
  // A thread joining itself cannot wait for its own end; it is left to release itself.
  if (thread->joinState.load(std::memory_order_acquire) == 0 && Current() != thread &&
      WaitForEnd(thread)) {
    int32_t waited = 0;  // a release in the meantime keeps its mark
    thread->joinState.compare_exchange_strong(waited, kJoined, std::memory_order_acq_rel);
  }
  int32_t state = kRunning;
  if (!thread->state.compare_exchange_strong(state, kDetached, std::memory_order_acq_rel) &&
      state == 0) {
    NuvThreadRelease(thread);
  }
}

void NuvThreadRelease(NuvThread* thread) {
  thread->joinState.store(kReleased, std::memory_order_release);
  const uint32_t slot = thread->slot;
  const bool own = Current() == thread;
  // The last touch of the record: once the handle reads -1 its owner may reuse the storage.
  AcquireSRWLockExclusive(&g_handleGuard);
  const intptr_t handle = thread->handle.exchange(kNoHandle, std::memory_order_acq_rel);
  ReleaseSRWLockExclusive(&g_handleGuard);
  if (handle == kNoHandle) return;
  DropLiveThread();
  FreeSlot(slot);
  if (own) SetCurrent(nullptr);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}
