/*
 * Reads the calling thread's name, permitted processors and priority from the text files under
 * /proc/thread-self. A file that cannot be opened reads as empty text, which gives an empty name
 * and processor -1.
 */
#include "platform/thread_probe.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelk::test {
namespace {

std::string ThreadFile(const char* name) {
  std::ifstream in(std::string("/proc/thread-self/") + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string ThisThreadName() {
  std::string name = ThreadFile("comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::string KeptThreadName(const std::string& given) {
  return given.substr(0, 15);
}

int32_t ThisThreadProcessor() {
  const std::string status = ThreadFile("status");
  const auto at = status.find("Cpus_allowed_list:");
  if (at == std::string::npos) return -1;
  // 18 is the length of "Cpus_allowed_list:"; the extraction then skips the blank after it.
  std::istringstream line(status.substr(at + 18));
  std::string list;
  line >> list;
  // Only a bare number means one processor: "3" gives 3, while "0-7" and "1,3" give -1.
  return list.find_first_not_of("0123456789") == std::string::npos ? std::atoi(list.c_str()) : -1;
}

int32_t ThisThreadPriority() {
  std::istringstream stat(ThreadFile("stat"));
  std::string field;
  for (int i = 0; i < 19 && stat >> field;) ++i;  // field 19 is the nice value
  return std::atoi(field.c_str());
}

}  // namespace zelk::test
