/*
 * Threads sleep in Loop until Run publishes a job and raises the generation; each runs the job
 * once, counts itself off, and the last one wakes Run. The mutex guards the job, counter,
 * generation and stop flag, but is not held while the job runs. There is one job slot, so calls to
 * Run must not overlap or nest.
 */
#include "sdk/encode/video/enc/workerpool.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace zelk::enc {

WorkerPool::WorkerPool(uint32_t threads) {
  for (uint32_t i = 1; i < threads; ++i) threads_.emplace_back([this, i] { Loop(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::Run(const std::function<void(uint32_t)>& job) {
  if (threads_.empty()) {
    job(0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A pointer to the caller's function is enough, because Run does not return before every
    // thread has finished with it.
    job_ = &job;
    running_ = uint32_t(threads_.size());
    ++generation_;
  }
  wake_.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
  job_ = nullptr;
}

void WorkerPool::Loop(uint32_t worker) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(uint32_t)>* job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing generations keeps a thread from running one job twice, and lets a thread that
      // starts late still find a job announced before it waited.
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_;
    }
    (*job)(worker);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) done_.notify_one();
  }
}

uint32_t AvailableCores() {
#ifdef __linux__
  // The affinity mask counts only the cores this process may use, which can be fewer than the
  // machine has.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return uint32_t(n);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

}  // namespace zelk::enc
