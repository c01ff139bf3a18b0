// Reads YUV4MPEG2 streams of 4:2:0 8-bit pictures, frame by frame.
#pragma once
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace zelkenc {

struct Y4mPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> y, u, v;  // chroma (width + 1) / 2 x (height + 1) / 2
};

class Y4mReader {
 public:
  // Reads the stream header. Throws std::runtime_error with a message naming `name` for a stream
  // that is not YUV4MPEG2 or not 4:2:0 8-bit, or a size outside 1 to 32767.
  Y4mReader(std::istream& in, const std::string& name);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t rateNum() const { return rateNum_; }
  uint32_t rateDen() const { return rateDen_; }

  // The next picture into `out`; false at the end of the stream. Throws std::runtime_error for
  // a damaged frame header or a stream that ends inside a frame.
  bool Next(Y4mPicture& out);

 private:
  std::istream& in_;
  std::string name_;
  uint32_t width_ = 0, height_ = 0;
  uint32_t rateNum_ = 25, rateDen_ = 1;
};

}  // namespace zelkenc
