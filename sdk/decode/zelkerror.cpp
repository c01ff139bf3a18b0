// The process-wide last-error text. One buffer without a lock: it belongs to whoever set it last.
#include <cstring>

#include "zelk/zelk.h"

namespace {
char g_lastError[256];
}

extern "C" const char* ZelkGetError(void) { return g_lastError; }

extern "C" void ZelkSetError(const char* text) {
  if (!text) text = "";
  const size_t n = strnlen(text, sizeof(g_lastError) - 1);
  std::memcpy(g_lastError, text, n);
  g_lastError[n] = 0;
}
