/*
 * Writes one text header and then, for each picture, a marker line and the raw luma and two chroma
 * planes. The constructor of Y4mWriter fixes the picture size, and WriteFrame holds every picture
 * to it.
 */
#include "sdk/encode/media/y4mwriter.h"

#include <stdexcept>

namespace zelk::enc {
namespace {

void WritePlane(std::ostream& out, const std::vector<uint8_t>& plane) {
  out.write(reinterpret_cast<const char*>(plane.data()), std::streamsize(plane.size()));
}

}  // namespace

// A 5 x 3 picture gets 15 luma bytes and 3 x 2 = 6 in each chroma plane.
Picture420::Picture420(uint32_t w, uint32_t h)
    : width(w),
      height(h),
      y(size_t(w) * h),
      u(size_t(ChromaExtent(w)) * ChromaExtent(h)),
      v(u.size()) {}

std::string Y4mHeader(const Y4mFormat& format) {
  return "YUV4MPEG2 W" + std::to_string(format.width) + " H" + std::to_string(format.height) +
         " F" + std::to_string(format.rateNum) + ":" + std::to_string(format.rateDen) +
         " Ip A0:0 C420jpeg\n";
}

uint64_t Y4mFrameBytes(const Y4mFormat& format) {
  const uint64_t chroma = uint64_t(ChromaExtent(format.width)) * ChromaExtent(format.height);
  // The - 1 drops the string's terminator. A 5 x 3 frame takes 6 + 15 + 12 = 33 bytes.
  return sizeof kY4mFrameLine - 1 + uint64_t(format.width) * format.height + 2 * chroma;
}

Y4mWriter::Y4mWriter(std::ostream& out, const Y4mFormat& format) : out_(out), format_(format) {
  // Both checks precede the header, so a refused format leaves the stream untouched.
  if (format.width == 0 || format.height == 0) throw std::invalid_argument("empty picture size");
  if (format.rateNum == 0 || format.rateDen == 0) throw std::invalid_argument("zero frame rate");
  out_ << Y4mHeader(format);
}

void Y4mWriter::WriteFrame(const Picture420& picture) {
  // Only the stated extents are compared; the planes go out at whatever length their vectors have,
  // so these must keep their size from construction.
  if (picture.width != format_.width || picture.height != format_.height) {
    throw std::invalid_argument("picture size differs from the stream's");
  }
  out_ << kY4mFrameLine;
  WritePlane(out_, picture.y);
  WritePlane(out_, picture.u);
  WritePlane(out_, picture.v);
}

}  // namespace zelk::enc
