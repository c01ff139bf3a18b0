// How often a busy lock is retried before the waiter sleeps.
#pragma once
#include <cstdint>

// 1 on a single-processor machine (spinning cannot help there), 500 otherwise.
int32_t NuvSpinCount();

// The processor's hint that the caller is spinning.
inline void NuvSpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
