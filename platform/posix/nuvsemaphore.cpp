// Counting semaphores on a mutex and a condition variable of the standard library, so that the
// maximum count and the timed wait behave alike on every system.
#include "platform/nuvsemaphore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

struct Counter {
  std::mutex mutex;
  std::condition_variable released;
  uint32_t count;
  uint32_t maximum;
};

static_assert(sizeof(Counter) <= sizeof(NuvSemaphore::body), "NuvSemaphore::body holds it");
static_assert(alignof(Counter) <= alignof(NuvSemaphore), "NuvSemaphore::body aligns it");

Counter* CounterOf(NuvSemaphore* semaphore) {
  return std::launder(reinterpret_cast<Counter*>(semaphore->body));
}

}  // namespace

int NuvSemaphoreCreate(NuvSemaphore* semaphore, uint32_t initial, uint32_t maximum) {
  // Refused before anything is built, so `made` keeps its old value.
  if (maximum == 0 || initial > maximum) return 0;
  Counter* c = new (semaphore->body) Counter;
  c->count = initial;
  c->maximum = maximum;
  semaphore->made = 1;
  return 1;
}

void NuvSemaphoreDestroy(NuvSemaphore* semaphore) {
  // Clearing `made` below turns a second destroy into a no-op.
  if (!semaphore->made) return;
  CounterOf(semaphore)->~Counter();
  semaphore->made = 0;
}

int NuvSemaphoreRelease(NuvSemaphore* semaphore, uint32_t count) {
  Counter* c = CounterOf(semaphore);
  {
    std::lock_guard<std::mutex> hold(c->mutex);
    // The count never exceeds the maximum, so this subtraction cannot wrap, whereas adding first
    // could. With a maximum of 5 and a count of 3, releasing 3 is refused because only 2 fit, and
    // the count stays 3.
    if (count > c->maximum - c->count) return 0;
    c->count += count;
  }
  // The mutex is already free here, so a woken waiter need not block on it. One unit can satisfy
  // only one waiter; several may satisfy more.
  if (count == 1) {
    c->released.notify_one();
  } else {
    c->released.notify_all();
  }
  return 1;
}

int NuvSemaphoreWait(NuvSemaphore* semaphore, uint32_t milliseconds) {
  Counter* c = CounterOf(semaphore);
  std::unique_lock<std::mutex> hold(c->mutex);
  // Checked again after every wake-up, which may be spurious or come after another thread took the
  // unit.
  const auto available = [c] { return c->count != 0; };
  if (milliseconds == NUV_WAIT_FOREVER) {
    c->released.wait(hold, available);
  } else if (!c->released.wait_for(hold, std::chrono::milliseconds(milliseconds), available)) {
    return 0;
  }
  // The mutex has been held since the check, so the count is still above zero.
  --c->count;
  return 1;
}
