#include "moviefile.h"

namespace zelkinfo {

bool MovieFile::Open(const std::string& path) {
  in_.open(path, std::ios::binary);
  if (!in_) return false;
  in_.seekg(0, std::ios::end);
  const std::streamoff end = in_.tellg();
  if (!in_ || end < 0) return false;
  size_ = uint64_t(end);
  return true;
}

size_t MovieFile::ReadAt(uint64_t offset, void* dest, size_t size) {
  if (offset >= size_) return 0;
  in_.clear();
  in_.seekg(std::streamoff(offset));
  in_.read(static_cast<char*>(dest), std::streamsize(size));
  return size_t(in_.gcount());
}

}  // namespace zelkinfo
