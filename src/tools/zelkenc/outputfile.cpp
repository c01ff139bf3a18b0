/*
 * Collects packets in a scratch file and joins them to a header at the end. The constructor
 * resolves the target and opens the scratch file, the caller streams into it, and Commit puts the
 * head in front by way of CopyTo. The destructor clears the scratch file in every case, and the
 * partial output too unless Commit reached its end.
 */
#include "outputfile.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "toolinfo.h"

namespace zelkenc {
namespace fs = std::filesystem;

namespace {

// Packets of an output that is not a regular file wait in the temporary folder.
std::string TemporaryPackets() {
  std::error_code error;
  fs::path dir = fs::temp_directory_path(error);
  if (error) dir = ".";
  const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
  return (dir / ("zelkenc-" + std::to_string(tick) + ".packets.partial")).string();
}

}  // namespace

OutputFile::OutputFile(const std::string& path)
    : path_(path), target_(zelktool::ResolveOutput(path)) {
  if (target_.kind == zelktool::OutputTarget::kRegular) {
    partial_ = target_.path + ".partial";
    packetsPath_ = target_.path + ".packets.partial";
    zelktool::RemoveOnSignal(partial_);
  } else {
    packetsPath_ = TemporaryPackets();
  }
  // Registered before the open below creates the file, so it never exists unregistered.
  zelktool::RemoveOnSignal(packetsPath_);
  packets_.open(packetsPath_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!packets_) throw std::runtime_error(path_ + ": " + zelktool::SystemReason());
}

OutputFile::~OutputFile() {
  std::error_code ignored;
  // Closed first, because some systems refuse to delete an open file.
  if (packets_.is_open()) packets_.close();
  fs::remove(packetsPath_, ignored);
  zelktool::ForgetOnSignal(packetsPath_);
  if (!partial_.empty()) {
    if (!committed_) fs::remove(partial_, ignored);
    zelktool::ForgetOnSignal(partial_);
  }
}

void OutputFile::CopyTo(std::ostream& out, const std::vector<uint8_t>& head) {
  out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
  packets_.seekg(0);
  char buffer[1 << 16];
  // The last read usually comes up short and fails, yet gcount still holds its bytes: 150000 bytes
  // go out as 65536, 65536 and 18928.
  while (packets_.read(buffer, sizeof buffer) || packets_.gcount() > 0)
    out.write(buffer, packets_.gcount());
  out.flush();
}

void OutputFile::Commit(const std::vector<uint8_t>& head) {
  auto fail = [&] { throw std::runtime_error(path_ + ": " + zelktool::SystemReason()); };
  packets_.flush();
  if (!packets_) fail();
  if (target_.kind == zelktool::OutputTarget::kStdout) {
    CopyTo(std::cout, head);
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) fail();
  } else if (target_.kind == zelktool::OutputTarget::kDirect) {
    std::ofstream out(target_.path, std::ios::binary);
    if (!out) fail();
    CopyTo(out, head);
    // Closed by hand because the destructor would swallow an error from the final flush.
    out.close();
    if (!out) fail();
  } else {
    std::ofstream out(partial_, std::ios::binary | std::ios::trunc);
    if (!out) fail();
    CopyTo(out, head);
    out.close();
    if (!out) fail();
    std::error_code error;
    // Runs only after a checked close, so the final name never shows a half-written movie.
    fs::rename(partial_, target_.path, error);
    if (error) throw std::runtime_error(path_ + ": " + error.message());
  }
  committed_ = true;
}

}  // namespace zelkenc
