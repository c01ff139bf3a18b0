// Settings in INI files, as the player keeps them on Linux.
#include "src/tools/zelkplay/core/settings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelkplay {
namespace {

// Also drops the '\r' that Lines leaves on files with CRLF line ends.
std::string TrimSpaces(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Compares ignoring case, for section and value names alike.
bool SameText(const std::string& a, const char* b) {
  std::string lb(b);
  if (a.size() != lb.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(lb[i])))
      return false;
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string> SectionOf(const std::string& line) {
  std::string t = TrimSpaces(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  return TrimSpaces(t.substr(1, t.size() - 2));
}

// The name of a "name=value" line (not a comment), or nothing.
std::optional<std::string> NameOf(const std::string& line) {
  std::string t = TrimSpaces(line);
  size_t eq = t.find('=');
  if (t.empty() || t[0] == ';' || t[0] == '#' || eq == std::string::npos) return std::nullopt;
  return TrimSpaces(t.substr(0, eq));
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Settings spread over several INI files in order of preference: reading takes the first file that
// has the name, writing changes only the first file.
class IniFiles final : public Settings {
 public:
  explicit IniFiles(std::vector<std::string> files) : files_(std::move(files)) {}

  // size counts a terminating zero, so a 10-character value needs size 11. A value that is too
  // long leaves the fallback in place and returns false without looking in later files.
  bool Read(const char* name, std::string* value, const std::string& fallback,
            size_t size) override {
    *value = fallback;
    for (const std::string& path : files_) {
      std::optional<std::string> text = ReadFile(path);
      std::optional<std::string> v = text ? IniValue(*text, kSettingsSection, name) : std::nullopt;
      if (!v) continue;
      if (v->size() + 1 > size) return false;
      *value = *v;
      return true;
    }
    return false;
  }

  bool Write(const char* name, const std::string& value) override {
    // A line break in the value would split the entry and turn its rest into a line of its own.
    if (files_.empty() || value.find('\n') != std::string::npos) return false;
    const std::string& path = files_.front();
    std::error_code ec;
    // An error here is not checked, because opening the temporary file then fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string text = IniWithValue(ReadFile(path).value_or(""), kSettingsSection, name, value);
    // Written beside the file and renamed over it, so a reader never sees half a file.
    std::string temp = path + ".new";
    {
      // The inner block closes the stream before the rename. If writing fails, the old file is
      // left as it was.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!(out << text) || !out.flush()) return false;
    }
    std::filesystem::rename(temp, path, ec);
    return !ec;
  }

 private:
  std::vector<std::string> files_;
};

}  // namespace

std::optional<std::string> IniValue(const std::string& text, const char* section,
                                    const char* name) {
  bool inSection = false, seen = false;
  for (const std::string& line : Lines(text)) {
    if (std::optional<std::string> s = SectionOf(line)) {
      // Only the first section of this name is searched; the next header after it ends the search.
      if (seen && inSection) return std::nullopt;
      inSection = SameText(*s, section);
      seen = seen || inSection;
      continue;
    }
    // The value starts after the first '=', so it may contain more of them: "a=b=c" gives "b=c".
    std::optional<std::string> n = inSection ? NameOf(line) : std::nullopt;
    if (n && SameText(*n, name)) return TrimSpaces(line.substr(line.find('=') + 1));
  }
  return std::nullopt;
}

// Returns the text with the entry set: replaced where the name exists in the section, added at the
// section's end, or put in a new section at the end of the text. Other lines keep their content
// and order.
std::string IniWithValue(const std::string& text, const char* section, const char* name,
                         const std::string& value) {
  std::vector<std::string> lines = Lines(text);
  const std::string entry = std::string(name) + "=" + value;
  size_t insertAt = lines.size();
  bool inSection = false, found = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (std::optional<std::string> s = SectionOf(lines[i])) {
      if (found && inSection) break;
      inSection = SameText(*s, section);
      if (inSection) {
        found = true;
        insertAt = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    std::optional<std::string> n = NameOf(lines[i]);
    if (n && SameText(*n, name)) {
      lines[i] = entry;
      // npos marks that the entry replaced a line and nothing is to be inserted.
      insertAt = std::string::npos;
      break;
    }
    // Remembers the place after the section's last line with content, so blank lines before the
    // next header stay there. Adding y=2 to section A in "[A]", "x=1", "", "[B]" inserts it at
    // index 2, right after x=1.
    if (!TrimSpaces(lines[i]).empty()) insertAt = i + 1;
  }
  if (!found) {
    // Separates the new section from the text above with one blank line, unless the text is empty
    // or already ends in one.
    if (!lines.empty() && !TrimSpaces(lines.back()).empty()) lines.emplace_back();
    lines.push_back(std::string("[") + section + "]");
    insertAt = lines.size();
  }
  if (insertAt != std::string::npos) lines.insert(lines.begin() + insertAt, entry);
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Lists the user's file first, then the system ones, which makes the user's file the one that
// Write changes and Read prefers.
std::vector<std::string> SettingsFiles(const std::function<const char*(const char*)>& env) {
  constexpr char kFile[] = "/zelk/zelkplay.ini";
  std::vector<std::string> files;
  const char* home = env("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only as an absolute path; otherwise .config under HOME is used.
  if (home && *home == '/')
    files.push_back(std::string(home) + kFile);
  else if (const char* h = env("HOME"); h && *h)
    files.push_back(std::string(h) + "/.config" + kFile);
  const char* dirs = env("XDG_CONFIG_DIRS");
  std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  // Splits at colons, skipping empty and relative entries. For "/a:/b" p goes 0, 3, 6 and the loop
  // ends, because the last part is treated as if a colon followed it.
  for (size_t p = 0; p <= list.size();) {
    size_t colon = list.find(':', p);
    if (colon == std::string::npos) colon = list.size();
    std::string dir = list.substr(p, colon - p);
    if (!dir.empty() && dir[0] == '/') files.push_back(dir + kFile);
    p = colon + 1;
  }
  return files;
}

std::string QuickPlaySwitches(Settings& settings) {
  std::string value;
  // The result can be ignored: Read sets value to the empty fallback before it searches.
  settings.Read(kQuickPlay, &value, "", kQuickPlaySize);
  return value;
}

std::unique_ptr<Settings> IniSettings(std::vector<std::string> files) {
  return std::make_unique<IniFiles>(std::move(files));
}

#ifndef _WIN32
std::unique_ptr<Settings> SystemSettings() {
  return IniSettings(SettingsFiles([](const char* n) { return std::getenv(n); }));
}
#endif

}  // namespace zelkplay
