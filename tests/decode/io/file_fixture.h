// A default provider on a temporary file of patterned bytes, embedded in a zeroed movie record,
// with handle callbacks that count what the provider asks of them.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "sdk/decode/io/zelkfile.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::test {

// Byte p of a patterned file: differs between neighbouring positions and across 128 KiB slots.
inline uint8_t PatternByte(uint64_t p) {
  return static_cast<uint8_t>((p * 2654435761u) >> 13 ^ (p >> 17));
}

// A temporary file of patterned bytes, removed when the object goes. An open descriptor keeps
// reading the bytes after that. Names are unique, as other test runs may share the directory.
class PatternFile {
 public:
  PatternFile(const std::string& name, uint32_t size) : path_(UniquePath(name)) {
    std::vector<char> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(PatternByte(i));
    std::ofstream(path_, std::ios::binary).write(bytes.data(), size);
  }
  ~PatternFile() { std::remove(path_.c_str()); }
  PatternFile(const PatternFile&) = delete;
  PatternFile& operator=(const PatternFile&) = delete;
  const std::string& path() const { return path_; }
  const char* c_str() const { return path_.c_str(); }

 private:
  static std::string UniquePath(const std::string& name) {
    static const std::string run = std::to_string(std::random_device{}());
    static std::atomic<uint32_t> counter{0};
    return ::testing::TempDir() + "zelk-file-" + run + "-" + std::to_string(counter++) + "-" + name;
  }

  std::string path_;
};

// True when dest holds the pattern bytes [position, position + size).
inline ::testing::AssertionResult HoldsPattern(const uint8_t* dest, uint64_t position,
                                               uint32_t size) {
  for (uint32_t i = 0; i < size; ++i)
    if (dest[i] != PatternByte(position + i))
      return ::testing::AssertionFailure() << "byte " << i << " of a read at " << position;
  return ::testing::AssertionSuccess();
}

// What the provider asked of the handle's callbacks.
struct CallbackLog {
  std::recursive_mutex ioLock;
  std::atomic<int> locks{0};
  std::atomic<int> yields{0};
  std::atomic<int> tryResult{1};
  std::atomic<uint32_t> clock{0};
  std::atomic<uint64_t> throttledBytes{0};
};

// The callbacks are plain functions, so they reach the log of the one live harness.
inline CallbackLog* g_callbackLog = nullptr;
inline CallbackLog& Log() {
  return *g_callbackLog;
}

class ProviderHarness {
 public:
  ProviderHarness() : movie_(new ZelkMovie{}), log_(new CallbackLog) {
    g_callbackLog = log_.get();
    io()->Milliseconds = [] { return Log().clock.load(); };
    io()->AtomicAdd = [](uint32_t* counter, int32_t delta) {
      return std::atomic_ref<uint32_t>(*counter).fetch_add(static_cast<uint32_t>(delta));
    };
  }
  ~ProviderHarness() {
    if (io()->Close) io()->Close(io());
    g_callbackLog = nullptr;
  }

  // The callbacks that the open installs once the movie's memory exists.
  void InstallLocks() {
    io()->LockIo = [](IoProvider*) {
      Log().ioLock.lock();
      ++Log().locks;
    };
    io()->TryLockIo = [](IoProvider*) {
      if (!Log().tryResult.load() || !Log().ioLock.try_lock()) return 0;
      ++Log().locks;
      return 1;
    };
    io()->UnlockIo = [](IoProvider*) { Log().ioLock.unlock(); };
    io()->YieldIo = [](IoProvider*) { ++Log().yields; };
    io()->Throttle = [](IoProvider*, uint32_t bytes, uint32_t) { Log().throttledBytes += bytes; };
  }

  // Opens the file, reads a header-like front of `headerBytes` and gives the ring room for
  // `ringBytes`.
  void OpenStreaming(const std::string& path, uint32_t movieLength, uint32_t headerBytes,
                     uint32_t ringBytes) {
    ASSERT_EQ(ZelkFileProviderOpen(io(), path.c_str(), 0), 1);
    InstallLocks();
    std::vector<uint8_t> front(headerBytes);
    ASSERT_EQ(io()->ReadHeader(io(), 0, front.data(), headerBytes), headerBytes);
    ring_.resize(io()->GetBufferSize(io(), ringBytes));
    io()->SetInfo(io(), ring_.data(), static_cast<uint32_t>(ring_.size()), movieLength, 0);
  }

  // Reads ahead until the provider reports nothing more to do.
  void Fill() {
    while (io()->Idle(io()) > 0) {
    }
  }

  std::vector<uint8_t> ReadFrame(uint32_t offset, uint32_t size) {
    std::vector<uint8_t> out(size);
    EXPECT_EQ(io()->ReadFrame(io(), 1, offset, out.data(), size), size);
    return out;
  }

  ZelkMovie* movie() { return movie_.get(); }
  IoProvider* io() { return &movie_->io; }
  FileProviderState* state() { return FileState(io()); }
  CallbackLog& log() { return *log_; }

 private:
  std::unique_ptr<ZelkMovie> movie_;
  std::unique_ptr<CallbackLog> log_;
  std::vector<uint8_t> ring_;
};

}  // namespace zelk::test
