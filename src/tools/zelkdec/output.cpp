/*
 * Sends each decoded picture to the outputs chosen in Open. The MD5 modes replace the picture
 * files, while the percentages work in both cases. CopyPlane fills one shared buffer plane by
 * plane, and each plane is hashed or written before the next overwrites it. Write failures collect
 * in the OutFile members, where failed() polls them and Close reports them.
 */
#include "output.h"

#include "picture.h"
#include "sdk/encode/media/y4mwriter.h"

namespace zelkdec {
namespace {

constexpr Plane kPictureOrder[] = {Plane::kY, Plane::kU, Plane::kV};

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

bool FrameOutput::Open(const Options& o, HZELK movie, std::string* error) {
  md5Mode_ = o.md5;
  alpha_ = !o.alphaPath.empty();
  alphaPgm_ = EndsWith(o.alphaPath, ".pgm");
  const PictureSize size = SizeOf(movie);
  width_ = size.width;
  height_ = size.height;
  // With a digest, the y4m and alpha paths are not opened; alpha_ still matters, since Write then
  // hashes the alpha plane too.
  if (md5Mode_ != Md5Mode::kNone) {
    if (!digest_.Open("-", error)) return false;
    return o.percentPath.empty() || percent_.Open(o.percentPath, error);
  }
  // PGM alpha is exempt from this check, as it needs no YUV4MPEG2 header.
  if ((!o.y4mPath.empty() || (alpha_ && !alphaPgm_)) && (width_ == 0 || height_ == 0)) {
    *error = (o.y4mPath.empty() ? o.alphaPath : o.y4mPath) +
             ": a YUV4MPEG2 stream cannot hold pictures of no pixels";
    return false;
  }
  if (!o.y4mPath.empty()) {
    if (!y4m_.Open(o.y4mPath, error)) return false;
    const zelk::enc::Y4mFormat format{width_, height_, movie->frameRate, movie->frameRateDiv};
    y4m_.Print("%s", zelk::enc::Y4mHeader(format).c_str());
  }
  if (alpha_) {
    if (!alphaFile_.Open(o.alphaPath, error)) return false;
    if (!alphaPgm_) {
      alphaFile_.Print("YUV4MPEG2 W%u H%u F%u:%u Ip A0:0 Cmono\n", width_, height_,
                       movie->frameRate, movie->frameRateDiv);
    }
  }
  return o.percentPath.empty() || percent_.Open(o.percentPath, error);
}

void FrameOutput::WriteAlpha(HZELK movie) {
  CopyPlane(movie, Plane::kAlpha, &plane_);
  if (alphaPgm_) {
    alphaFile_.Print("P5\n%u %u\n255\n", width_, height_);
  } else {
    alphaFile_.Print("%s", zelk::enc::kY4mFrameLine);
  }
  alphaFile_.Write(plane_.data(), plane_.size());
}

void FrameOutput::Write(HZELK movie, uint32_t changedPercent) {
  if (md5Mode_ != Md5Mode::kNone) {
    Md5 frameMd5;
    // In stream mode the reference binds to the member, so the hash runs on over all frames;
    // otherwise it binds to a fresh local one per call.
    Md5& md5 = md5Mode_ == Md5Mode::kStream ? streamMd5_ : frameMd5;
    for (const Plane p : kPictureOrder) {
      CopyPlane(movie, p, &plane_);
      md5.Update(plane_.data(), plane_.size());
    }
    if (alpha_) {
      CopyPlane(movie, Plane::kAlpha, &plane_);
      md5.Update(plane_.data(), plane_.size());
    }
    if (md5Mode_ == Md5Mode::kFrames) digest_.Print("%s\n", frameMd5.HexDigest().c_str());
  }
  if (y4m_.is_open()) {
    y4m_.Print("%s", zelk::enc::kY4mFrameLine);
    for (const Plane p : kPictureOrder) {
      CopyPlane(movie, p, &plane_);
      y4m_.Write(plane_.data(), plane_.size());
    }
  }
  if (alphaFile_.is_open()) WriteAlpha(movie);
  if (percent_.is_open()) percent_.Print("%u\n", changedPercent);
}

bool FrameOutput::failed() const {
  return y4m_.failed() || alphaFile_.failed() || percent_.failed() || digest_.failed();
}

bool FrameOutput::Close(std::vector<std::string>* messages) {
  if (md5Mode_ == Md5Mode::kStream) digest_.Print("%s\n", streamMd5_.HexDigest().c_str());
  // Resetting the mode keeps a second Close from printing the digest again.
  md5Mode_ = Md5Mode::kNone;
  bool ok = true;
  // The loop goes on after a failure, so all four files are closed and each failed one adds its
  // message.
  for (OutFile* f : {&y4m_, &alphaFile_, &percent_, &digest_}) {
    std::string message;
    if (!f->Close(&message)) {
      messages->push_back(message);
      ok = false;
    }
  }
  return ok;
}

}  // namespace zelkdec
