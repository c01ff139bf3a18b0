// Writing the movie under temporary names and giving it its name only once it is complete.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zelkenc {

class OutputFile {
 public:
  // Opens the packet stream. Throws std::runtime_error naming the file when it cannot.
  explicit OutputFile(const std::string& path);
  // Removes whatever is left of an unfinished movie.
  ~OutputFile();

  std::ostream& packets() { return packets_; }
  // Writes head followed by the packets to the final name. Throws std::runtime_error.
  void Commit(const std::vector<uint8_t>& head);

 private:
  std::string path_, partial_, packetsPath_;
  std::fstream packets_;
  bool committed_ = false;
};

}  // namespace zelkenc
