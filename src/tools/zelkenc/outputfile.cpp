#include "outputfile.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace zelkenc {

OutputFile::OutputFile(const std::string& path)
    : path_(path), partial_(path + ".partial"), packetsPath_(path + ".packets.partial") {
  packets_.open(packetsPath_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!packets_) throw std::runtime_error(path_ + ": cannot write the file");
}

OutputFile::~OutputFile() {
  std::error_code ignored;
  if (packets_.is_open()) packets_.close();
  std::filesystem::remove(packetsPath_, ignored);
  if (!committed_) std::filesystem::remove(partial_, ignored);
}

void OutputFile::Commit(const std::vector<uint8_t>& head) {
  auto fail = [&] { throw std::runtime_error(path_ + ": cannot write the file"); };
  packets_.flush();
  if (!packets_) fail();
  std::ofstream out(partial_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  packets_.seekg(0);
  char buffer[1 << 16];
  while (packets_.read(buffer, sizeof buffer) || packets_.gcount() > 0)
    out.write(buffer, packets_.gcount());
  out.close();
  if (!out) fail();
  std::error_code error;
  std::filesystem::rename(partial_, path_, error);
  if (error) fail();
  committed_ = true;
}

}  // namespace zelkenc
