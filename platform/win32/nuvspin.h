// How often a busy lock is retried before the waiter sleeps.
#pragma once
#include <windows.h>

#include <cstdint>

// 1 on a single-processor machine (spinning cannot help there), 500 otherwise.
int32_t NuvSpinCount();

// The processor's hint that the caller is spinning.
inline void NuvSpinPause() {
  YieldProcessor();
}
