// Numbered threads with processor placement, and ways of giving up the processor briefly.
#pragma once
#include <atomic>
#include <cstdint>

using NuvThreadEntry = uint32_t (*)(uintptr_t userValue);

// Lives inside its owner's record; created by NuvThreadCreate, released by join or by itself.
struct alignas(16) NuvThread {
  uint64_t uniqueId;
  NuvThreadEntry entry;
  uintptr_t userValue;
  const char* name;
  std::atomic<intptr_t> handle;    // operating-system handle; -1 once released
  std::atomic<int32_t> state;      // 1 running, 3 detached by a joiner, 0 finished
  std::atomic<int32_t> joinState;  // 0, 0x80000000 waited for, 1 creation failed, -1 released
  uint32_t slot;                   // 0..63
  uint32_t threadId;
};

// Atomically increments the process-wide creation counter; returns the value it had before.
uint64_t NuvCounterNext();

// 1 on success, 0 on failure (no free slot of 64, or the system refused).
int NuvThreadCreate(NuvThread* thread, NuvThreadEntry entry, uint32_t stackSize,
                    uintptr_t userValue, const char* name);
// thread == nullptr: the calling thread; processor == -1: choose from the placement order by slot.
void NuvThreadSetProcessor(NuvThread* thread, int32_t processor);
// Waits for the thread function to return, then releases the thread (or leaves that to it).
void NuvThreadJoin(NuvThread* thread);
void NuvThreadRelease(NuvThread* thread);

// Sleeps 1 ms with the thread's priority raised for the time.
void NuvSleepBoosted();
// Gives the rest of the time slice to another ready thread.
void NuvYield();
