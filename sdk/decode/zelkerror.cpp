// The process-wide last-error text. Any thread may set it; the last setter's text is the one that
// stands. A reader gets a copy made under the guard in a buffer of its own thread, so that a text
// being replaced is never read half-written.
#include <cstring>

#include "sdk/decode/zelkguard.h"
#include "zelk/zelk.h"

namespace {
constexpr size_t kTextSize = 256;
zelk::SmallGuard g_guard;
char g_lastError[kTextSize];
thread_local char t_copy[kTextSize];
}  // namespace

extern "C" const char* ZelkGetError(void) {
  zelk::SmallHold hold(g_guard);
  std::memcpy(t_copy, g_lastError, kTextSize);
  return t_copy;
}

extern "C" void ZelkSetError(const char* text) {
  if (!text) text = "";
  const size_t n = strnlen(text, kTextSize - 1);
  zelk::SmallHold hold(g_guard);
  std::memcpy(g_lastError, text, n);
  g_lastError[n] = 0;
}
