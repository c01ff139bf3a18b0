/*
 * Wraps a stdio stream so that callers can write without checking each call. The first failure
 * stores its reason, which turns later writes into no-ops until Close reports it and removes a
 * regular file.
 */
#include "outfile.h"

#include <cstdarg>
#include <filesystem>
#include <system_error>

#include "outputsafety.h"
#include "toolinfo.h"

namespace zelkdec {

OutFile::~OutFile() {
  std::string ignored;
  if (file_) Close(&ignored);
}

bool OutFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  toStdout_ = path == "-";
  file_ = toStdout_ ? stdout : std::fopen(path.c_str(), "wb");
  if (!file_) *error = path + ": " + zelktool::SystemReason();
  return file_ != nullptr;
}

void OutFile::Fail() {
  // Later failures must not replace the reason that explains the first one.
  if (reason_.empty()) reason_ = zelktool::SystemReason();
}

void OutFile::Write(const void* data, size_t bytes) {
  if (!file_ || bytes == 0 || failed()) return;
  if (std::fwrite(data, 1, bytes, file_) != bytes) Fail();
}

void OutFile::Print(const char* format, ...) {
  if (!file_ || failed()) return;
  va_list args;
  va_start(args, format);
  if (std::vfprintf(file_, format, args) < 0) Fail();
  va_end(args);
}

void OutFile::WriteAt0(const void* data, size_t bytes) {
  if (!file_ || failed()) return;
  // Buffered data has to reach its old position before the seek moves to the start.
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    Fail();
    return;
  }
  Write(data, bytes);
}

bool OutFile::Close(std::string* message) {
  if (!file_) return true;
  if (std::fflush(file_) != 0 || std::ferror(file_)) Fail();
  // Standard output is flushed but left open, as the process owns it.
  if (!toStdout_ && std::fclose(file_) != 0) Fail();
  file_ = nullptr;
  if (!failed()) return true;
  const bool removed = !toStdout_ && zelktool::RemoveIfRegular(path_);
  *message = path_ + ": " + reason_ + (removed ? "; removed it" : "");
  return false;
}

}  // namespace zelkdec
