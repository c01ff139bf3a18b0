#include "output.h"

#include "md5.h"
#include "picture.h"
#include "sdk/encode/media/y4mwriter.h"

namespace zelkdec {
namespace {

constexpr Plane kPictureOrder[] = {Plane::kY, Plane::kU, Plane::kV};

bool Finish(FILE* f, bool toStdout) {
  if (!f) return true;
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  return (toStdout ? true : std::fclose(f) == 0) && ok;
}

}  // namespace

FrameOutput::~FrameOutput() {
  std::string ignored;
  Close(&ignored);
}

FILE* FrameOutput::OpenFile(const std::string& path, std::string* error) {
  if (path == "-") return stdout;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) *error = "cannot write " + path;
  return f;
}

bool FrameOutput::Open(const Options& o, HZELK movie, std::string* error) {
  md5_ = o.md5;
  alpha_ = !o.alphaPath.empty();
  if (!md5_ && !o.y4mPath.empty()) {
    if (!(y4m_ = OpenFile(o.y4mPath, error))) return false;
    const PictureSize size = SizeOf(movie);
    const zelk::enc::Y4mFormat format{size.width, size.height, movie->frameRate,
                                      movie->frameRateDiv};
    std::fputs(zelk::enc::Y4mHeader(format).c_str(), y4m_);
  }
  if (!md5_ && alpha_ && !(alphaFile_ = OpenFile(o.alphaPath, error))) return false;
  if (!o.percentPath.empty() && !(percent_ = OpenFile(o.percentPath, error))) return false;
  return true;
}

bool FrameOutput::Write(HZELK movie, uint32_t changedPercent, std::string* error) {
  if (md5_) {
    Md5 md5;
    for (const Plane p : kPictureOrder) {
      CopyPlane(movie, p, &plane_);
      md5.Update(plane_.data(), plane_.size());
    }
    if (alpha_) {
      CopyPlane(movie, Plane::kAlpha, &plane_);
      md5.Update(plane_.data(), plane_.size());
    }
    std::printf("%s\n", md5.HexDigest().c_str());
  }
  if (y4m_) {
    std::fputs(zelk::enc::kY4mFrameLine, y4m_);
    for (const Plane p : kPictureOrder) {
      CopyPlane(movie, p, &plane_);
      std::fwrite(plane_.data(), 1, plane_.size(), y4m_);
    }
  }
  if (alphaFile_) {
    CopyPlane(movie, Plane::kAlpha, &plane_);
    std::fwrite(plane_.data(), 1, plane_.size(), alphaFile_);
  }
  if (percent_) std::fprintf(percent_, "%u\n", changedPercent);
  for (FILE* f : {y4m_, alphaFile_, percent_, md5_ ? stdout : nullptr}) {
    if (f && std::ferror(f)) {
      *error = "write error";
      return false;
    }
  }
  return true;
}

bool FrameOutput::Close(std::string* error) {
  bool ok = true;
  for (FILE** f : {&y4m_, &alphaFile_, &percent_}) {
    ok = Finish(*f, *f == stdout) && ok;
    *f = nullptr;
  }
  if (md5_) ok = Finish(stdout, true) && ok;
  md5_ = false;
  if (!ok) *error = "write error";
  return ok;
}

}  // namespace zelkdec
