// What the player asks of the Windows shell: the question box and opening an address in the
// default browser (ShellExecuteA), and whether a 32-bit player runs on 64-bit Windows.
#ifndef ZELKPLAY_HOST_WIN32_DESKTOP_H
#define ZELKPLAY_HOST_WIN32_DESKTOP_H

#include <windows.h>

#include <string>

namespace zelkplay {

bool AskYesNo(HWND owner, const char* title, const char* text);
void OpenAddress(const std::string& address);
bool IsWow64();

}  // namespace zelkplay

#endif
