// The player's two per-user settings ("LastVersionCheckDate", "ZelkQuickPlay") and the stores
// they live in. On Windows: the win.ini section "Reelworks" and the registry key
// "Software\Korvane\Reelworks" (current user, then local machine). On Linux: the section
// "[Reelworks]" of zelk/zelkplay.ini under the user's XDG config folder, then under each of the
// system's, written to the user's.
#ifndef ZELKPLAY_CORE_SETTINGS_H
#define ZELKPLAY_CORE_SETTINGS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelkplay {

constexpr char kSettingsSection[] = "Reelworks";
constexpr char kLastVersionCheckDate[] = "LastVersionCheckDate";
constexpr char kQuickPlay[] = "ZelkQuickPlay";
// Room for the quick-play setting, terminator included.
constexpr size_t kQuickPlaySize = 256;

class Settings {
 public:
  virtual ~Settings() = default;
  // The value of `name` into *value; true when a store supplied one that fits in `size` bytes
  // with its terminator. Otherwise *value is `fallback` and the result false.
  virtual bool Read(const char* name, std::string* value, const std::string& fallback,
                    size_t size) = 0;
  // True when the value was written.
  virtual bool Write(const char* name, const std::string& value) = 0;
};

// The value of `name` in section `section` of an INI text: the first "name=value" line of the
// first such section (names and sections without regard to case, spaces around both trimmed).
std::optional<std::string> IniValue(const std::string& text, const char* section, const char* name);
// The INI text with `name` set to `value` in `section`: the line replaced when present, else
// added at the end of the section (the section added at the end of the text when missing).
std::string IniWithValue(const std::string& text, const char* section, const char* name,
                         const std::string& value);

// The XDG files: the user's ($XDG_CONFIG_HOME or $HOME/.config) first, then each folder of
// $XDG_CONFIG_DIRS (default /etc/xdg). `env` reads an environment variable (null: not set).
std::vector<std::string> SettingsFiles(const std::function<const char*(const char*)>& env);

// Settings kept in INI files: read from the first of `files` that holds the name, written to the
// first (its folder made when missing).
std::unique_ptr<Settings> IniSettings(std::vector<std::string> files);

// The quick-play switches that /! appends (empty when none are stored or they do not fit).
std::string QuickPlaySwitches(Settings& settings);

// The platform's settings stores.
std::unique_ptr<Settings> SystemSettings();

}  // namespace zelkplay

#endif
