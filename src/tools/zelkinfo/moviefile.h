// A movie file read at positions, the way the library's file reader sees it. Standard input
// ("-") and inputs that cannot seek (a pipe) are read whole into memory first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zelkinfo {

class MovieFile {
 public:
  // False when the file cannot be opened or read, with the system's reason in reason().
  bool Open(const std::string& path);
  const std::string& reason() const { return reason_; }
  // Bytes actually read; fewer than asked for at the end of the file or on an error.
  size_t ReadAt(uint64_t offset, void* dest, size_t size);
  uint64_t size() const { return size_; }

 private:
  std::ifstream in_;
  std::vector<uint8_t> whole_;  // the input read into memory
  bool inMemory_ = false;
  uint64_t size_ = 0;
  std::string reason_;
};

}  // namespace zelkinfo
