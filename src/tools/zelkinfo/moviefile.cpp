/*
 * Gives random access to an input, either from memory or through a stream. Open picks the way and
 * sets the size, which ReadAt needs for its bounds.
 */
#include "moviefile.h"

#include <cerrno>
#include <cstring>

#include "wholeinput.h"

namespace zelkinfo {

bool MovieFile::Open(const std::string& path) {
  switch (zelktool::ReadUnlessSeekable(path, &whole_, &reason_)) {
    case zelktool::InputKind::kFailed:
      return false;
    case zelktool::InputKind::kWhole:
      inMemory_ = true;
      size_ = whole_.size();
      return true;
    case zelktool::InputKind::kSeekable:
      break;
  }
  in_.open(path, std::ios::binary);
  if (!in_) {
    reason_ = std::strerror(errno);
    return false;
  }
  in_.seekg(0, std::ios::end);
  const std::streamoff end = in_.tellg();
  if (!in_ || end < 0) {
    reason_ = "cannot find the size of the file";
    return false;
  }
  size_ = uint64_t(end);
  return true;
}

size_t MovieFile::ReadAt(uint64_t offset, void* dest, size_t size) {
  // Also keeps size_ - offset below from wrapping.
  if (offset >= size_) return 0;
  if (inMemory_) {
    const size_t n = size_t(std::min<uint64_t>(size, size_ - offset));
    std::memcpy(dest, whole_.data() + offset, n);
    return n;
  }
  // A read that hit the end leaves the stream failed, and the seek would then do nothing.
  in_.clear();
  in_.seekg(std::streamoff(offset));
  in_.read(static_cast<char*>(dest), std::streamsize(size));
  return size_t(in_.gcount());
}

}  // namespace zelkinfo
