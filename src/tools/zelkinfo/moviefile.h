// A movie file read at positions, the way the library's file reader sees it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace zelkinfo {

class MovieFile {
 public:
  // False when the file cannot be opened or has no size (not a regular file).
  bool Open(const std::string& path);
  // Bytes actually read; fewer than asked for at the end of the file or on an error.
  size_t ReadAt(uint64_t offset, void* dest, size_t size);
  uint64_t size() const { return size_; }

 private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

}  // namespace zelkinfo
