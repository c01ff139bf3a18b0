// Giving up the processor briefly.
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/nuvthread.h"

namespace {
// The top of the normal range (Windows' "highest" thread level sits two of its fifteen steps above
// normal; this is the same share of Linux's twenty nice steps). Unprivileged processes are refused
// the raise and simply sleep.
constexpr int kBoostedNice = -5;
}  // namespace

void NuvSleepBoosted() {
  const pid_t self = gettid();  // on Linux a thread id addresses just that thread's nice value
  errno = 0;
  const int old = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
  const bool known = !(old == -1 && errno != 0);
  const bool raised = known && old > kBoostedNice &&
                      setpriority(PRIO_PROCESS, static_cast<id_t>(self), kBoostedNice) == 0;
  const timespec oneMillisecond{0, 1000000};
  nanosleep(&oneMillisecond, nullptr);
  if (raised) setpriority(PRIO_PROCESS, static_cast<id_t>(self), old);
}

void NuvYield() {
  sched_yield();
}
