// Writes YUV4MPEG2 4:2:0 streams, the plain picture format that zelkenc reads and zelkdec writes.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zelk::enc {

// Chroma planes cover 2 x 2 luma samples, so an odd luma size rounds up.
constexpr uint32_t ChromaExtent(uint32_t lumaExtent) {
  return (lumaExtent + 1) / 2;
}

// One 4:2:0 picture with tightly packed planes (luma width x height, chroma half of that rounded
// up). Allocated once and redrawn, so writing a frame allocates nothing.
struct Picture420 {
  Picture420(uint32_t width, uint32_t height);
  uint32_t width, height;
  std::vector<uint8_t> y, u, v;
};

struct Y4mFormat {
  uint32_t width = 0, height = 0;
  uint32_t rateNum = 25, rateDen = 1;
};

// "YUV4MPEG2 W<w> H<h> F<n>:<d> Ip A0:0 C420jpeg\n"
std::string Y4mHeader(const Y4mFormat& format);
// The line in front of each frame's planes.
inline constexpr char kY4mFrameLine[] = "FRAME\n";
// The bytes of one frame in the stream: its "FRAME\n" line and its three planes.
uint64_t Y4mFrameBytes(const Y4mFormat& format);

// Writes the header on construction and one frame per call. Throws std::invalid_argument for a
// zero size or rate and for a picture of another size; stream failures show in the stream.
class Y4mWriter {
 public:
  Y4mWriter(std::ostream& out, const Y4mFormat& format);
  void WriteFrame(const Picture420& picture);

 private:
  std::ostream& out_;
  Y4mFormat format_;
};

}  // namespace zelk::enc
