// Windows files: names in UTF-8 and in the system's code page, a lent handle whose position
// stays where its owner left it, and positions beyond 4 GiB (a sparse file).
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "decode/io/file_fixture.h"
#include "platform/nuvfile.h"

namespace zelk::test {
namespace {

std::wstring TempFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return std::wstring(folder, length);
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), n, nullptr, nullptr);
  text.pop_back();
  return text;
}

// A file written at `position` (the bytes before it a hole where the file system allows),
// removed when the object goes.
class WideFile {
 public:
  WideFile(const std::wstring& name, uint64_t position, const std::string& bytes)
      : path_(TempFolder() + std::to_wstring(std::random_device{}()) + name) {
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &done, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(position);
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
  }
  ~WideFile() { DeleteFileW(path_.c_str()); }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

std::string Read(NuvFileHandle file, uint64_t position, uint32_t size) {
  std::string bytes(size, '\0');
  bytes.resize(NuvFileReadAt(file, position, bytes.data(), size));
  return bytes;
}

TEST(NuvFileWindows, OpensUtf8AndCodePageNames) {
  const WideFile utf8(L"-zelk-\u00fc\u65e5\u672c\u2603.bin", 0, "utf8 name");
  const NuvFileHandle wide = NuvFileOpenRead(Utf8(utf8.path()).c_str());
  ASSERT_NE(wide, kNuvNoFile) << "a UTF-8 name round-trips through wide characters";
  EXPECT_EQ(Read(wide, 0, 64), "utf8 name");
  NuvFileClose(wide);

  // "café" in the system's code page is not UTF-8: the name is taken in the code page.
  const WideFile plain(L"-zelk-caf\u00e9.bin", 0, "code page name");
  char ansi[MAX_PATH * 2];
  BOOL lossy = FALSE;
  ASSERT_GT(
      WideCharToMultiByte(CP_ACP, 0, plain.path().c_str(), -1, ansi, sizeof ansi, nullptr, &lossy),
      0);
  if (lossy) GTEST_SKIP() << "the system's code page has no \u00e9";
  const NuvFileHandle narrow = NuvFileOpenRead(ansi);
  ASSERT_NE(narrow, kNuvNoFile) << ansi;
  EXPECT_EQ(Read(narrow, 5, 64), "page name");
  NuvFileClose(narrow);

  EXPECT_EQ(NuvFileOpenRead(Utf8(plain.path() + L".missing").c_str()), kNuvNoFile);
}

TEST(NuvFileWindows, ReadsLeaveALentHandleWhereItsOwnerLeftIt) {
  const WideFile file(L"-zelk-lent.bin", 0, "0123456789abcdef");
  HANDLE h = CreateFileW(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at;
  at.QuadPart = 5;
  SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  const auto handle = reinterpret_cast<NuvFileHandle>(h);
  EXPECT_EQ(NuvFileTell(handle), 5u);
  EXPECT_EQ(Read(handle, 10, 4), "abcd");
  EXPECT_EQ(Read(handle, 14, 10), "ef");  // short at the end of the file
  EXPECT_EQ(NuvFileTell(handle), 5u);
  char next[3] = {};
  DWORD got = 0;
  ReadFile(h, next, 2, &got, nullptr);
  EXPECT_EQ(std::string(next, got), "56");
  CloseHandle(h);
}

TEST(NuvFileWindows, ReadsBeyondFourGibibytes) {
  constexpr uint64_t kFar = (uint64_t{5} << 30) + 12345;  // past 2 GiB and 4 GiB
  std::string pattern(4096, '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(PatternByte(kFar + i));
  const WideFile file(L"-zelk-sparse.bin", kFar, pattern);
  const NuvFileHandle handle = NuvFileOpenRead(Utf8(file.path()).c_str());
  ASSERT_NE(handle, kNuvNoFile);
  EXPECT_EQ(Read(handle, kFar, 4096), pattern);
  EXPECT_EQ(Read(handle, kFar + 4096, 16), "");
  EXPECT_EQ(Read(handle, kFar - 2, 2), std::string(2, '\0'));  // the hole reads as zeros

  // The movie starts beyond 4 GiB in a larger file.
  ProviderHarness h;
  h.movie()->startOffset = kFar;
  NuvFileClose(handle);
  ASSERT_EQ(ZelkFileProviderOpen(h.io(), Utf8(file.path()).c_str(), ZELK_OPEN_START_OFFSET), 1);
  uint8_t header[64];
  ASSERT_EQ(h.io()->ReadHeader(h.io(), 100, header, sizeof header), sizeof header);
  EXPECT_TRUE(HoldsPattern(header, kFar + 100, sizeof header));
}

}  // namespace
}  // namespace zelk::test
