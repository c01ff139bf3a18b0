// One output file of zelkdec: a path or standard output, whose first write failure is kept with
// the system's reason. An output that fails is removed at the end (a device, a pipe or standard
// output is left alone); one that worked is complete up to the last frame written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace zelkdec {

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  // "-" is standard output. False with "path: reason" in *error.
  bool Open(const std::string& path, std::string* error);
  bool is_open() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }
  FILE* file() { return file_; }

  void Write(const void* data, size_t bytes);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Rewrites bytes at the start (a header whose sizes are known at the end).
  void WriteAt0(const void* data, size_t bytes);
  bool failed() const { return !reason_.empty(); }

  // Flushes and closes. True when every write worked; otherwise removes the file when it is a
  // regular one and puts "path: reason; removed it" (or "; kept it") in *message.
  bool Close(std::string* message);

 private:
  void Fail();
  std::string path_;
  FILE* file_ = nullptr;
  bool toStdout_ = false;
  std::string reason_;
};

}  // namespace zelkdec
