// Arbitrary bytes as a file described by zelkinfo's reader, then printed in both reports with the
// frame listing: a description or the reader's message, never a crash or a read outside a buffer.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "moviefile.h"
#include "movieinfo.h"
#include "report.h"

namespace {
constexpr size_t kMaxInput = 1 << 18;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const int fd = memfd_create("zelk-info-fuzz", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) == ssize_t(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    zelkinfo::MovieFile file;
    zelkinfo::MovieInfo movie;
    if (!zelkinfo::ReadMovieInfo(file, path, &movie)) {
      std::ostringstream out;
      zelkinfo::PrintText(out, movie, &file);
      zelkinfo::PrintJson(out, movie, &file);
    }
  }
  close(fd);
  return 0;
}
