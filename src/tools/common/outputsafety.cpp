#include "outputsafety.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zelktool {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;  // as the system's own limit on a chain of links

// The signal handler reads these paths, so they live in fixed storage and each slot is
// published with one atomic flag.
constexpr size_t kSlots = 16;
constexpr size_t kPathBytes = 4096;
struct Slot {
  std::atomic<bool> used{false};
  char path[kPathBytes];
};
std::array<Slot, kSlots> g_slots;
std::atomic<bool> g_installed{false};

// Removing a file is a single system call (unlink) on the systems the tools run on.
void OnSignal(int signal) {
  for (Slot& s : g_slots)
    if (s.used.load()) std::remove(s.path);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Install() {
  if (g_installed.exchange(true)) return;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, OnSignal);
#endif
}

}  // namespace

OutputTarget ResolveOutput(const std::string& path) {
  if (path == "-") return {OutputTarget::kStdout, path};
  fs::path p = path;
  std::error_code error;
  for (int i = 0; i < kMaxLinks && fs::is_symlink(fs::symlink_status(p, error)); ++i) {
    const fs::path target = fs::read_symlink(p, error);
    if (error) break;
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  const fs::file_status status = fs::status(p, error);
  const bool direct = fs::exists(status) && !fs::is_regular_file(status);
  return {direct ? OutputTarget::kDirect : OutputTarget::kRegular, p.string()};
}

bool RemoveIfRegular(const std::string& path) {
  std::error_code error;
  if (path == "-" || !fs::is_regular_file(fs::symlink_status(path, error))) return false;
  return fs::remove(path, error);
}

std::string SameFileAs(const std::string& output, const std::vector<std::string>& inputs) {
  if (output == "-") return {};
  for (const std::string& input : inputs) {
    if (input == "-") continue;
    std::error_code error;
    if (fs::equivalent(output, input, error) && !error) return input;
  }
  return {};
}

void RemoveOnSignal(const std::string& path) {
  if (path.size() >= kPathBytes) return;
  Install();
  for (Slot& s : g_slots) {
    if (s.used.load()) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.used.store(true);
    return;
  }
}

void ForgetOnSignal(const std::string& path) {
  for (Slot& s : g_slots)
    if (s.used.load() && path == s.path) s.used.store(false);
}

}  // namespace zelktool
