// Movies for the IO thread without files: a fake provider that records what the thread asks of
// it, real movie locks, and a place on the service list.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/nuvlock.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/io/zelkio.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {

// The order in which the thread read packets and read ahead, across all movies.
struct EventLog {
  std::mutex mutex;
  std::vector<std::string> events;
  void Add(std::string e) {
    std::lock_guard<std::mutex> hold(mutex);
    events.push_back(std::move(e));
  }
};

struct FakeProvider {
  std::string name;
  EventLog* log;
  std::atomic<int> frameReads{0};
  std::atomic<int> idleSteps{0};
  std::atomic<int> idleResult{0};
  uint32_t lastFrameNum = 0, lastOffset = 0, lastSize = 0;
  void* lastDest = nullptr;
};

class FakeMovie {
 public:
  FakeMovie(const char* name, EventLog* log) : m_(new ZelkMovie{}) {
    EXPECT_TRUE(EnsureGlobals());
    EXPECT_EQ(NuvLockCreate(&m_->ioLock, NUV_LOCK_KERNEL), 1);
    EXPECT_EQ(NuvLockCreate(&m_->priorityIoLock, NUV_LOCK_KERNEL), 1);
    FakeProvider* p = new (m_->io.providerArea) FakeProvider;
    p->name = name;
    p->log = log;
    m_->io.ReadFrame = [](IoProvider* io, uint32_t frameNum, uint32_t offset, void* dest,
                          uint32_t size) {
      FakeProvider* f = ProviderState<FakeProvider>(io);
      f->lastFrameNum = frameNum;
      f->lastOffset = offset;
      f->lastDest = dest;
      f->lastSize = size;
      std::memset(dest, 0x5A, size);
      f->log->Add("read " + f->name);
      ++f->frameReads;
      return size;
    };
    m_->io.Idle = [](IoProvider* io) {
      FakeProvider* f = ProviderState<FakeProvider>(io);
      f->log->Add("idle " + f->name);
      ++f->idleSteps;
      return f->idleResult.load();
    };
    m_->io.BackgroundControl = [](IoProvider* io, uint32_t) { return io->suspended; };
    packet_.resize(4096);
  }
  ~FakeMovie() {
    if (m_->onServiceList) ServiceListRemove(m_.get());
    TakeListAndMovieLock(&m_->ioLock);
    ClearIoCurrentMovie(m_.get());
    ReleaseListAndMovieLock(&m_->ioLock);
    NuvLockDestroy(&m_->ioLock);
    NuvLockDestroy(&m_->priorityIoLock);
    provider()->~FakeProvider();
  }

  // Fullness used * 128 / usable of the read-ahead buffer.
  void SetBuffer(uint32_t used, uint32_t usable) {
    m_->io.bufferUsed = used;
    m_->io.bufferUsable = usable;
  }
  // Frame `frameNum`'s packet is to be read.
  void MakePending(uint32_t frameNum, uint32_t offset, uint32_t size) {
    m_->readFrameNum = frameNum;
    m_->readOffset = offset;
    m_->framePacket = packet_.data();
    m_->framePacketSize = size;
    std::atomic_ref<uint32_t>(m_->frameReadPending).store(1);
  }
  uint32_t Pending() { return std::atomic_ref<uint32_t>(m_->frameReadPending).load(); }

  ZelkMovie* get() { return m_.get(); }
  FakeProvider* provider() { return ProviderState<FakeProvider>(&m_->io); }

 private:
  std::unique_ptr<ZelkMovie> m_;
  std::vector<uint8_t> packet_;
};

// Polls for up to two seconds.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

}  // namespace zelk::test
