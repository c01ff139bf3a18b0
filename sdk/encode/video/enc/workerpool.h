// A fixed set of threads that run one job at a time, all of them together: the encoder hands
// each one the same function and they share out the work among themselves.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelk::enc {

class WorkerPool {
 public:
  // `threads` in all, the calling thread included (0 counts as 1).
  explicit WorkerPool(uint32_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  uint32_t size() const { return uint32_t(threads_.size()) + 1; }

  // Calls job(worker) once for every worker from 0 to size() - 1 at the same time (the caller is
  // worker 0) and returns when every call has returned.
  void Run(const std::function<void(uint32_t)>& job);

 private:
  void Loop(uint32_t worker);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(uint32_t)>* job_ = nullptr;
  uint64_t generation_ = 0;
  uint32_t running_ = 0;
  bool stop_ = false;
};

// How many threads the process may run at once (at least 1).
uint32_t AvailableCores();

}  // namespace zelk::enc
