// Giving up the processor briefly.
#include <windows.h>

#include "platform/nuvthread.h"
#include "platform/win32/nuvoptional.h"

namespace {
using SwitchToThreadCall = BOOL(WINAPI*)();
NuvOptionalCall<SwitchToThreadCall> g_switchToThread{"kernel32.dll", "SwitchToThread"};
}  // namespace

// The priority is raised before the sleep, so the thread already competes at the higher level when
// its wait ends; the old priority comes back only after it has run again.
void NuvSleepBoosted() {
  const HANDLE self = GetCurrentThread();
  const int old = GetThreadPriority(self);
  SetThreadPriority(self, THREAD_PRIORITY_HIGHEST);
  Sleep(1);
  if (old != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(self, old);
}

void NuvYield() {
  const SwitchToThreadCall switchToThread = g_switchToThread.Get();
  if (switchToThread) {
    switchToThread();
  } else {
    // Without SwitchToThread, a zero sleep offers up the time slice.
    Sleep(0);
  }
}
