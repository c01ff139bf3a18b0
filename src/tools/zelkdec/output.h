// Where the decoded frames go: a YUV4MPEG2 stream, the alpha plane as a grey YUV4MPEG2 or PGM
// stream, change percentages, and MD5 digests (one of the whole stream, or one per frame).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "md5.h"
#include "options.h"
#include "outfile.h"
#include "zelk/zelk.h"

namespace zelkdec {

class FrameOutput {
 public:
  // Opens the files the options name. False with a message in *error.
  bool Open(const Options& options, HZELK movie, std::string* error);
  // Writes the movie's current picture and the changed percentage of its decode.
  void Write(HZELK movie, uint32_t changedPercent);
  // True once a write failed: the run stops.
  bool failed() const;
  // Prints the stream digest, flushes and closes everything. False with one message per failed
  // output in *messages.
  bool Close(std::vector<std::string>* messages);

 private:
  void WriteAlpha(HZELK movie);
  Md5Mode md5Mode_ = Md5Mode::kNone;
  bool alpha_ = false;
  bool alphaPgm_ = false;
  uint32_t width_ = 0, height_ = 0;
  OutFile y4m_, alphaFile_, percent_, digest_;
  Md5 streamMd5_;
  std::vector<uint8_t> plane_;
};

}  // namespace zelkdec
