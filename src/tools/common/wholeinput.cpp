#include "wholeinput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelktool {

bool NeedsWholeRead(const std::string& path) {
  if (path == "-") return true;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;  // the open reports it
  const bool seekable = lseek(fd, 0, SEEK_END) >= 0;
  close(fd);
  return !seekable;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  const bool stdinput = path == "-";
  const int fd = stdinput ? 0 : open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  bytes->clear();
  uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = std::strerror(errno);
      if (!stdinput) close(fd);
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  if (!stdinput) close(fd);
  return true;
}

}  // namespace zelktool
