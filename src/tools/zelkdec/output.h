// Where the decoded frames go: a YUV4MPEG2 stream, raw alpha planes, change percentages, or one
// MD5 line per frame.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "zelk/zelk.h"

namespace zelkdec {

class FrameOutput {
 public:
  ~FrameOutput();
  // Opens the files the options name. False with a message in *error.
  bool Open(const Options& options, HZELK movie, std::string* error);
  // Writes the movie's current picture and the changed percentage of its decode.
  bool Write(HZELK movie, uint32_t changedPercent, std::string* error);
  // Flushes and closes everything. False with a message when a write failed.
  bool Close(std::string* error);

 private:
  FILE* OpenFile(const std::string& path, std::string* error);
  bool md5_ = false;
  bool alpha_ = false;
  FILE* y4m_ = nullptr;
  FILE* alphaFile_ = nullptr;
  FILE* percent_ = nullptr;
  std::vector<uint8_t> plane_;
};

}  // namespace zelkdec
