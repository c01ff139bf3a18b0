/*
 * Joins separate arguments into one option string, telling switches from paths by a leading '/'
 * and the caller's test, and converts slashes in both directions.
 */
#include "src/tools/zelkplay/core/commandline.h"

namespace zelkplay {

std::string JoinArguments(const std::vector<std::string>& args,
                          const std::function<bool(const std::string&)>& isName) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    // With an empty isName, every argument with a leading '/' is taken as switches, which keep
    // their slashes and get no quotes.
    bool switches = !a.empty() && a[0] == '/' && !(isName && isName(a));
    if (switches || a.find('/') == std::string::npos) {
      line += a.find(' ') != std::string::npos && !switches ? '"' + a + '"' : a;
      continue;
    }
    std::string name = a;
    for (char& c : name)
      if (c == '/') c = '\\';
    line += name.find(' ') != std::string::npos ? '"' + name + '"' : name;
  }
  return line;
}

std::string PosixFileName(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace zelkplay
