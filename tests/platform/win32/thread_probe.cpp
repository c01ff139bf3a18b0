/*
 * Asks Windows for the calling thread's description, ideal processor and priority.
 */
#include "platform/thread_probe.h"

#include <windows.h>

namespace zelk::test {

std::string ThisThreadName() {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time because older Windows versions lack the function; the name is then
  // empty.
  const auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadDescription")));
  PWSTR wide = nullptr;
  if (!get || FAILED(get(GetCurrentThread(), &wide)) || !wide) return "";
  char name[512] = {};
  // One byte less than the buffer, so the zero at its end stays.
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, name, sizeof name - 1, nullptr, nullptr);
  // The system allocates the description and the caller has to free it.
  LocalFree(wide);
  return name;
}

std::string KeptThreadName(const std::string& given) {
  return given;
}

int32_t ThisThreadProcessor() {
  // The placement is the thread's ideal processor; Wine keeps none and cannot report it.
  PROCESSOR_NUMBER ideal{};
  return GetThreadIdealProcessorEx(GetCurrentThread(), &ideal) ? ideal.Number : kPlacementNotShown;
}

int32_t ThisThreadPriority() {
  return GetThreadPriority(GetCurrentThread());
}

}  // namespace zelk::test
