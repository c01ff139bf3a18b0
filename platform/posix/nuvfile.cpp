// POSIX files: pread keeps no shared position, so reads from two threads never disturb each other.
#include "platform/nuvfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

NuvFileHandle NuvFileOpenRead(const char* path) {
  int fd;
  // A signal can interrupt open before it finishes; that is no real failure, so the call is
  // repeated.
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNuvNoFile;
  NuvFileAdviseSequential(fd);
  return fd;
}

void NuvFileAdviseSequential(NuvFileHandle file) {
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(static_cast<int>(file), 0, 0, POSIX_FADV_SEQUENTIAL);
#else
  (void)file;
#endif
}

// A result below `size` means the file ended, a read failed or the offset limit was reached; the
// caller cannot tell which.
uint32_t NuvFileReadAt(NuvFileHandle file, uint64_t position, void* dest, uint32_t size) {
  constexpr uint64_t kMaxPosition = static_cast<uint64_t>(INT64_MAX);
  auto* out = static_cast<unsigned char*>(dest);
  uint32_t done = 0;
  // A position past INT64_MAX would turn negative as off_t. The first pass rejects it, so the sum
  // cannot wrap later either.
  while (done < size && position + done <= kMaxPosition) {
    const ssize_t got = ::pread(static_cast<int>(file), out + done, size - done,
                                static_cast<off_t>(position + done));
    // Nothing was read, so `done` stays and the same range is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

uint64_t NuvFileTell(NuvFileHandle file) {
  const off_t pos = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

void NuvFileClose(NuvFileHandle file) {
  if (file != kNuvNoFile) ::close(static_cast<int>(file));
}
