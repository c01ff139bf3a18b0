// Optional system calls: entry points that older Windows versions lack, looked up once by name.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

// One cached look-up: 0 = not looked up yet, 1 = absent, any other value = the entry point. A race
// between two first callers only repeats the look-up.
template <typename Function>
class NuvOptionalCall {
 public:
  constexpr NuvOptionalCall(const char* module, const char* name) : module_(module), name_(name) {}

  // The entry point, or null where the system does not offer it.
  Function Get() {
    uintptr_t cached = cached_.load(std::memory_order_acquire);
    if (cached == 0) {
      const HMODULE module = GetModuleHandleA(module_);
      const FARPROC entry = module ? GetProcAddress(module, name_) : nullptr;
      cached = entry ? reinterpret_cast<uintptr_t>(entry) : kAbsent;
      cached_.store(cached, std::memory_order_release);
    }
    return cached == kAbsent ? nullptr : reinterpret_cast<Function>(cached);
  }

 private:
  static constexpr uintptr_t kAbsent = 1;
  const char* module_;
  const char* name_;
  std::atomic<uintptr_t> cached_{0};
};
