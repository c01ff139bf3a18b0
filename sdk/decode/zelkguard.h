// A small lock for process-wide values that any thread may set or read (the last-error text, the
// pending open options). It never fails and never throws; waiters sleep on the flag itself.
#pragma once
#include <atomic>
#include <thread>

namespace zelk {

class SmallGuard {
 public:
  void Take() {
    while (flag_.test_and_set(std::memory_order_acquire)) {
#ifdef _WIN32
      std::this_thread::yield();  // the standard library's atomic waits hang under Wine
#else
      flag_.wait(true, std::memory_order_relaxed);
#endif
    }
  }
  void Release() {
    flag_.clear(std::memory_order_release);
    flag_.notify_one();
  }

 private:
  std::atomic_flag flag_;
};

// Holds a SmallGuard for one scope.
class SmallHold {
 public:
  explicit SmallHold(SmallGuard& guard) : guard_(guard) { guard_.Take(); }
  ~SmallHold() { guard_.Release(); }
  SmallHold(const SmallHold&) = delete;
  SmallHold& operator=(const SmallHold&) = delete;

 private:
  SmallGuard& guard_;
};

}  // namespace zelk
