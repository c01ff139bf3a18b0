/*
 * Decides by a trial seek whether an input can be read at positions, and otherwise drains the same
 * descriptor into memory.
 */
#include "wholeinput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelktool {

InputKind ReadUnlessSeekable(const std::string& path, std::vector<uint8_t>* bytes,
                             std::string* error) {
  const bool stdinput = path == "-";
  const int fd = stdinput ? 0 : open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return InputKind::kFailed;
  }
  // Standard input skips the trial, so even a redirected file is read whole. The moved position
  // does not matter, since the descriptor is closed.
  if (!stdinput && lseek(fd, 0, SEEK_END) >= 0) {
    close(fd);
    return InputKind::kSeekable;
  }
  bytes->clear();
  uint8_t chunk[1 << 16];
  InputKind kind = InputKind::kWhole;
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    // A signal interrupted the read before any byte came, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::strerror(errno);
      kind = InputKind::kFailed;
      break;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  if (!stdinput) close(fd);
  return kind;
}

}  // namespace zelktool
