// The source pictures of a 4:2:0 Y4M clip, read one frame at a time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class Y4mClip {
 public:
  ~Y4mClip() {
    if (f_) std::fclose(f_);
  }
  // False when the file is missing or its header names no size.
  bool Open(const std::string& path) {
    f_ = std::fopen(path.c_str(), "rb");
    if (!f_) return false;
    char header[256] = {};
    if (!std::fgets(header, sizeof header, f_)) return false;
    const std::string h = header;
    const auto number = [&](char tag) {
      const auto at = h.find(std::string(" ") + tag);
      return at == std::string::npos ? 0u : uint32_t(std::stoul(h.substr(at + 2)));
    };
    width = number('W');
    height = number('H');
    return h.rfind("YUV4MPEG2", 0) == 0 && width && height && width % 2 == 0 && height % 2 == 0;
  }
  // The next frame's Y, U and V planes, end to end; false at the end.
  bool Next(std::vector<uint8_t>* planes) {
    char line[64];
    if (!std::fgets(line, sizeof line, f_)) return false;
    planes->resize(size_t(width) * height * 3 / 2);
    return std::fread(planes->data(), 1, planes->size(), f_) == planes->size();
  }
  uint32_t width = 0, height = 0;

 private:
  FILE* f_ = nullptr;
};

// Y-PSNR from a sum of squared errors over `samples` samples.
inline double Psnr(double sse, double samples) {
  return sse <= 0 ? 99.0 : 10.0 * __builtin_log10(255.0 * 255.0 * samples / sse);
}

inline double SquaredError(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = int(a[i]) - int(b[i]);
    sum += d * d;
  }
  return sum;
}

}  // namespace bench
