/*
 * Thin wrappers around single Windows calls, with failure folded into the answer: a question box
 * or WOW64 query that fails counts as no.
 */
#include "src/tools/zelkplay/host/win32/desktop.h"

#include <shellapi.h>

namespace zelkplay {

bool AskYesNo(HWND owner, const char* title, const char* text) {
  return MessageBoxA(owner, text, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void OpenAddress(const std::string& address) {
  ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool IsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace zelkplay
