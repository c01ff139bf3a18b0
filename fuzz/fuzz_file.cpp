// Arbitrary bytes as a movie file, read by the library's own file provider: preloaded, streamed
// by the IO thread, or streamed on the caller's thread, decoded with one thread or two, its sound
// drained, sometimes looped at the end. The input's last byte picks the way. A header whose size
// field claims more than the file holds makes the movie stream and meet the file's end.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zelk/zelk.h"

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr size_t kSizeFieldAt = 4;
constexpr uint32_t kStreamedSize = 0x80000;  // more than a small ring and the preload margin
constexpr uint32_t kMaxFrames = 40;

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void Discard(void*, uint32_t, const uint8_t*, uint32_t) {}

// A descriptor on the bytes; -1 when the system gives none.
int MemoryFile(const std::vector<uint8_t>& bytes) {
  const int fd = memfd_create("zelk-fuzz", 0);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  if (done != bytes.size() || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started =
      ZelkStartAsyncThread(0) && ZelkStartAsyncThread(1) && ZelkUseNullSound();
  if (!started || size < kHeaderBytes || size > kStreamedSize) return 0;
  const uint8_t mode = data[size - 1];
  std::vector<uint8_t> bytes(data, data + size);
  if (mode & 1) PutLe32(bytes.data() + kSizeFieldAt, kStreamedSize);
  const int fd = MemoryFile(bytes);
  if (fd < 0) return 0;

  uint32_t flags = ZELK_OPEN_FILE_HANDLE | ZELK_OPEN_TRACKS | ZELK_OPEN_ALPHA;
  if (mode & 2) flags |= ZELK_OPEN_NO_BACKGROUND_IO;
  if (mode & 4) flags |= ZELK_OPEN_PRELOAD;
  static const uint32_t ids[2] = {0, 1};
  ZelkSetSoundTracks(2, ids);
  HZELK movie = ZelkOpenMovie(reinterpret_cast<const void*>(intptr_t(fd)), flags);
  if (movie) {
    const uint32_t second = (mode & 8) ? 1 : 0;
    const uint32_t frames = std::min(movie->frameCount, kMaxFrames);
    for (uint32_t k = 0; k < frames && !movie->readError; ++k) {
      if (ZelkDecodeFrameAsync(movie, 0, second)) ZelkDecodeFrameWait(movie);
      ZelkDrainSound(movie, Discard, nullptr);
      if ((mode & 16) && k + 2 == frames)
        __atomic_fetch_or(&movie->openFlags, ZELK_OPEN_LOOPING, __ATOMIC_SEQ_CST);
      ZelkAdvanceFrame(movie);
    }
    ZelkCloseMovie(movie);
  }
  close(fd);
  return 0;
}
