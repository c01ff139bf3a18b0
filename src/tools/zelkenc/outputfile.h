// Writing the movie: its packets stream to a temporary file while the header is not yet known,
// then header and packets go to the output. A regular file gets its name only once it is
// complete (written under a temporary name and renamed); a device, a pipe or standard output is
// written straight through, and a symbolic link writes the file it names.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "outputsafety.h"

namespace zelkenc {

class OutputFile {
 public:
  // Opens the packet stream. Throws std::runtime_error naming the file when it cannot.
  explicit OutputFile(const std::string& path);
  // Removes whatever is left of an unfinished movie.
  ~OutputFile();

  std::ostream& packets() { return packets_; }
  // Writes head followed by the packets to the output. Throws std::runtime_error.
  void Commit(const std::vector<uint8_t>& head);

 private:
  void CopyTo(std::ostream& out, const std::vector<uint8_t>& head);
  std::string path_;  // as the user named it
  zelktool::OutputTarget target_;
  std::string partial_, packetsPath_;
  std::fstream packets_;
  bool committed_ = false;
};

}  // namespace zelkenc
