#include "platform/win32/nuvenvironment.h"

#include <windows.h>

#include <string>

bool NuvEnvironmentSwitch(const char* name) {
  char value[17];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  if (length == 0) return false;
  if (length < sizeof value) return value[0] == '1';
  // Longer than the buffer: the call only reported the size it needs.
  std::string whole(length, '\0');
  length = GetEnvironmentVariableA(name, whole.data(), length);
  return length > 0 && whole[0] == '1';
}
