// Locks with timed acquisition. Every kind is re-entrant for its owner.
#pragma once
#include <cstdint>

enum : uint32_t {
  NUV_LOCK_FAST = 0,    // in-process lock
  NUV_LOCK_TIMED = 1,   // in-process lock that supports timed acquisition
  NUV_LOCK_KERNEL = 2,  // kernel mutex
  NUV_LOCK_IS_KERNEL = 0x20,
  NUV_LOCK_IS_SECTION = 0x40,
};

inline constexpr uint32_t NUV_WAIT_FOREVER = 0xFFFFFFFFu;

// Storage inside the owner's record; the body is the operating system's object.
struct alignas(16) NuvLock {
  uint32_t flags;  // kind bits | NUV_LOCK_IS_KERNEL or NUV_LOCK_IS_SECTION; 0 = not created
  alignas(16) unsigned char body[64];
};

int NuvLockCreate(NuvLock* lock, uint32_t kind);  // 1 on success
void NuvLockDestroy(NuvLock* lock);
void NuvLockTake(NuvLock* lock);
// 1 when owned, 0 when the time ran out. 0 ms = one attempt; NUV_WAIT_FOREVER = block.
int NuvLockTry(NuvLock* lock, uint32_t milliseconds);
void NuvLockRelease(NuvLock* lock);
