// The settings on Windows: the win.ini section "Reelworks", then the registry key
// "Software\Korvane\Reelworks" under the current user or, failing that, the local machine.
// Reading asks only for read access (a normal user cannot open the machine's key for more).
#include <windows.h>

#include <vector>

#include "src/tools/zelkplay/core/settings.h"

namespace zelkplay {
namespace {

constexpr char kKey[] = "Software\\Korvane\\Reelworks";

class RegistrySettings final : public Settings {
 public:
  bool Read(const char* name, std::string* value, const std::string& fallback,
            size_t size) override {
    std::vector<char> buffer(size == 0 ? 1 : size, '\0');
    GetProfileStringA(kSettingsSection, name, fallback.c_str(), buffer.data(),
                      static_cast<DWORD>(buffer.size()));
    *value = buffer.data();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS &&
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    DWORD bytes = 0;
    bool ok = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &bytes) == ERROR_SUCCESS &&
              bytes <= size;
    if (ok) {
      std::vector<char> data(bytes + 1, '\0');
      ok = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                            &bytes) == ERROR_SUCCESS &&
           bytes <= size;
      if (ok) *value = std::string(data.data());  // up to the terminator
    }
    RegCloseKey(key);
    return ok;
  }

  bool Write(const char* name, const std::string& value) override {
    WriteProfileStringA(kSettingsSection, name, value.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    bool ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }
};

}  // namespace

std::unique_ptr<Settings> SystemSettings() {
  return std::make_unique<RegistrySettings>();
}

}  // namespace zelkplay
