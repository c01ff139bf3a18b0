#include "platform/win32/nuvthreadname.h"

#include <windows.h>

#include <atomic>

#include "platform/win32/nuvoptional.h"

namespace {

using SetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PCWSTR);
NuvOptionalCall<SetThreadDescriptionCall> g_setThreadDescription{"kernel32.dll",
                                                                 "SetThreadDescription"};

constexpr DWORD kNameException = 0x406D1388;
constexpr int kNameLength = 256;

// The record a debugger reads from the naming exception's arguments.
#pragma pack(push, 8)
struct NameInfo {
  DWORD type;  // 0x1000
  LPCSTR name;
  DWORD threadId;  // -1: the calling thread
  DWORD flags;
};
#pragma pack(pop)

// Held while one thread names itself, so that the filter below is installed by one at a time.
std::atomic_flag g_naming = ATOMIC_FLAG_INIT;

// Without a debugger that takes it, the naming exception would end the process: swallow it.
LONG CALLBACK SwallowNameException(EXCEPTION_POINTERS* info) {
  return info->ExceptionRecord->ExceptionCode == kNameException ? EXCEPTION_CONTINUE_EXECUTION
                                                                : EXCEPTION_CONTINUE_SEARCH;
}

void TellDebugger(const char* name) {
  while (g_naming.test_and_set(std::memory_order_acquire)) Sleep(0);
  void* filter = AddVectoredExceptionHandler(1, SwallowNameException);
  if (filter) {
    const NameInfo info{0x1000, name, static_cast<DWORD>(-1), 0};
    RaiseException(kNameException, 0, sizeof info / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
    RemoveVectoredExceptionHandler(filter);
  }
  g_naming.clear(std::memory_order_release);
}

}  // namespace

void NuvNameThisThread(const char* name) {
  if (const SetThreadDescriptionCall describe = g_setThreadDescription.Get()) {
    wchar_t wide[kNameLength] = {};
    if (MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, kNameLength) == 0) {
      // Not UTF-8, or too long: the first characters in the system's code page.
      MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kNameLength - 1);
      wide[kNameLength - 1] = 0;
    }
    describe(GetCurrentThread(), wide);
  }
  if (IsDebuggerPresent()) TellDebugger(name);
}
