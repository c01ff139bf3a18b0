// A counting semaphore with a maximum count and waits with a millisecond limit.
#pragma once
#include <cstdint>

#include "platform/nuvlock.h"  // NUV_WAIT_FOREVER

// Storage inside the owner's record; the body is the operating system's object.
struct alignas(16) NuvSemaphore {
  uint32_t made;  // 1 between create and destroy
  alignas(16) unsigned char body[128];
};

// 1 on success. The count starts at `initial` and never exceeds `maximum`.
int NuvSemaphoreCreate(NuvSemaphore* semaphore, uint32_t initial, uint32_t maximum);
void NuvSemaphoreDestroy(NuvSemaphore* semaphore);
// Adds `count`; 0 (and no change) when that would pass the maximum.
int NuvSemaphoreRelease(NuvSemaphore* semaphore, uint32_t count);
// Takes one count: 1 when taken, 0 when `milliseconds` ran out first. 0 ms = one attempt;
// NUV_WAIT_FOREVER = wait as long as it takes.
int NuvSemaphoreWait(NuvSemaphore* semaphore, uint32_t milliseconds);
