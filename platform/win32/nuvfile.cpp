// Windows files. Reads name their offset in an OVERLAPPED record; on a handle opened for
// synchronous use that still moves the handle's position, so the position is put back: a handle
// that the caller lent keeps the place where the caller left it.
#include "platform/nuvfile.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

constexpr DWORD kShareRead = FILE_SHARE_READ;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kOpenAttributes = FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL;

// The name as wide characters when it is UTF-8 that comes back unchanged from a round trip
// through them (plain ASCII included); empty otherwise, when it is taken in the system's code page.
std::wstring Utf8Name(const char* path) {
  const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), wideLength);
  const int backLength =
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string back(static_cast<size_t>(backLength > 0 ? backLength : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, back.data(), backLength, nullptr, nullptr);
  if (back.c_str() != std::string(path)) return {};
  wide.resize(wide.size() - 1);  // the terminator counted by the conversion
  return wide;
}

HANDLE Open(const char* path, const std::wstring& wide, DWORD share) {
  if (!wide.empty()) {
    return CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, kOpenAttributes,
                       nullptr);
  }
  return CreateFileA(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, kOpenAttributes, nullptr);
}

HANDLE Handle(NuvFileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

// Where the handle stands, or -1 when it cannot be told.
int64_t Position(HANDLE handle) {
  LARGE_INTEGER now{};
  const LARGE_INTEGER none{};
  return SetFilePointerEx(handle, none, &now, FILE_CURRENT) ? now.QuadPart : -1;
}

// One ReadFile at `position`; bytes read, 0 at the end of the file or on an error. A handle that
// the caller opened for overlapped use is waited for.
DWORD ReadOnce(HANDLE handle, uint64_t position, void* dest, DWORD size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  DWORD got = 0;
  if (ReadFile(handle, dest, size, &got, &at)) return got;
  if (GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(handle, &at, &got, TRUE))
    return got;
  return 0;
}

}  // namespace

NuvFileHandle NuvFileOpenRead(const char* path) {
  const std::wstring wide = Utf8Name(path);
  HANDLE handle = Open(path, wide, kShareRead);
  // Another program may hold the file open for writing.
  if (handle == INVALID_HANDLE_VALUE) handle = Open(path, wide, kShareReadWrite);
  if (handle == INVALID_HANDLE_VALUE) return kNuvNoFile;
  return reinterpret_cast<NuvFileHandle>(handle);
}

// The hint is given when the file is opened; a lent handle keeps the caller's choice.
void NuvFileAdviseSequential(NuvFileHandle) {}

uint32_t NuvFileReadAt(NuvFileHandle file, uint64_t position, void* dest, uint32_t size) {
  constexpr uint64_t kMaxPosition = static_cast<uint64_t>(INT64_MAX);
  const HANDLE handle = Handle(file);
  const int64_t kept = Position(handle);
  auto* out = static_cast<unsigned char*>(dest);
  uint32_t done = 0;
  while (done < size && position + done <= kMaxPosition) {
    const DWORD got = ReadOnce(handle, position + done, out + done, size - done);
    if (got == 0) break;
    done += got;
  }
  if (kept >= 0) {
    LARGE_INTEGER back;
    back.QuadPart = kept;
    SetFilePointerEx(handle, back, nullptr, FILE_BEGIN);
  }
  return done;
}

uint64_t NuvFileTell(NuvFileHandle file) {
  const int64_t position = Position(Handle(file));
  return position < 0 ? 0 : static_cast<uint64_t>(position);
}

void NuvFileClose(NuvFileHandle file) {
  if (file != kNuvNoFile) CloseHandle(Handle(file));
}
