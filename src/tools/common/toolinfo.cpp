/*
 * Common text output for the tools: messages on standard error, with the system's reason added
 * where it explains a failed open.
 */
#include "toolinfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zelk/zelk.h"

namespace zelktool {

void PrintVersion(const char* tool) {
  std::printf("%s %s (libzelk %s)\n", tool, ZELK_TOOL_VERSION, ZelkGetVersion());
}

std::string SystemReason() {
  return std::strerror(errno);
}

std::string OpenFailure(const std::string& path, const std::string& libraryMessage) {
  if (path == "-") return libraryMessage;
  // Opened again just to learn the cause: on success the library's message stands alone, on
  // failure fopen leaves a fresh errno for SystemReason.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) {
    std::fclose(f);
    return libraryMessage;
  }
  return libraryMessage + " (" + SystemReason() + ")";
}

void Report(const char* tool, const std::string& file, const std::string& reason) {
  if (file.empty()) {
    std::fprintf(stderr, "%s: %s\n", tool, reason.c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s\n", tool, file.c_str(), reason.c_str());
  }
}

}  // namespace zelktool
