// zelk_clipgen: natural-content test clips from photographs. Slow pans and zooms over each
// picture, with cross-fades from one to the next, written as 4:2:0 Y4M (BT.601, studio range).
//
//   zelk_clipgen OUT.y4m FRAMES PHOTO.ppm [PHOTO.ppm ...]
//
// The photographs are binary PPM files (P6, 8 bits), at least as large as the 1920x1080 output.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFade = 10;

struct Photo {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadNumber(FILE* f, int* out) {
  int c = std::fgetc(f);
  for (;;) {
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = std::fgetc(f);
    if (c != '#') break;
    while (c != '\n' && c != EOF) c = std::fgetc(f);
  }
  if (c < '0' || c > '9') return false;
  *out = 0;
  for (; c >= '0' && c <= '9'; c = std::fgetc(f)) *out = *out * 10 + (c - '0');
  return *out > 0 && *out < 100000;  // one separator after the number was consumed
}

bool ReadPpm(const char* path, Photo* p) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int maxValue = 0;
  const bool ok = std::fgetc(f) == 'P' && std::fgetc(f) == '6' && ReadNumber(f, &p->width) &&
                  ReadNumber(f, &p->height) && ReadNumber(f, &maxValue) && maxValue == 255;
  if (ok) p->rgb.resize(size_t(p->width) * p->height * 3);
  const bool read = ok && std::fread(p->rgb.data(), 1, p->rgb.size(), f) == p->rgb.size();
  std::fclose(f);
  return read && p->width >= kWidth && p->height >= kHeight;
}

// Where the camera looks in a photo: the centre and the width of the view, in photo pixels.
struct View {
  double cx, cy, width;
};

// Segment k's camera at phase t (0..1): each picture zooms in or out by about a sixth while the
// centre drifts across a fifth of the picture, in a direction of its own.
View CameraAt(const Photo& p, int k, double t) {
  const double angle = 2.399963 * k;  // the golden angle spreads the directions
  const double wide = 0.92 * std::min(double(p.width), p.height * double(kWidth) / kHeight);
  const double zoomIn = k % 2 == 0 ? t : 1 - t;
  const double width = wide * (1.0 - 0.16 * zoomIn);
  const double halfW = width / 2, halfH = width * kHeight / kWidth / 2;
  const double roomX = p.width / 2.0 - halfW - 1, roomY = p.height / 2.0 - halfH - 1;
  const double s = 2 * t - 1;
  return {p.width / 2.0 + roomX * 0.8 * s * std::cos(angle),
          p.height / 2.0 + roomY * 0.8 * s * std::sin(angle), width};
}

// The view rendered as RGB (three floats per pixel), bilinear.
void Render(const Photo& p, const View& v, float weight, std::vector<float>* out) {
  const double step = v.width / kWidth;
  const double left = v.cx - v.width / 2 + step / 2 - 0.5;
  const double top = v.cy - v.width * kHeight / kWidth / 2 + step / 2 - 0.5;
  std::vector<int> x0(kWidth);
  std::vector<float> fx(kWidth);
  for (int x = 0; x < kWidth; ++x) {
    const double u = std::clamp(left + x * step, 0.0, p.width - 1.001);
    x0[x] = int(u);
    fx[x] = float(u - x0[x]);
  }
  for (int y = 0; y < kHeight; ++y) {
    const double vy = std::clamp(top + y * step, 0.0, p.height - 1.001);
    const int y0 = int(vy);
    const float fy = float(vy - y0);
    const uint8_t* r0 = &p.rgb[size_t(y0) * p.width * 3];
    const uint8_t* r1 = r0 + size_t(p.width) * 3;
    float* o = &(*out)[size_t(y) * kWidth * 3];
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* a = r0 + x0[x] * 3;
      const uint8_t* b = r1 + x0[x] * 3;
      for (int c = 0; c < 3; ++c) {
        const float top2 = a[c] + (a[c + 3] - a[c]) * fx[x];
        const float bottom = b[c] + (b[c + 3] - b[c]) * fx[x];
        o[3 * x + c] += weight * (top2 + (bottom - top2) * fy);
      }
    }
  }
}

uint8_t Clamp8(double v) {
  return uint8_t(std::clamp(std::lround(v), 0l, 255l));
}

void WriteFrame(FILE* f, const std::vector<float>& rgb) {
  std::vector<uint8_t> y(size_t(kWidth) * kHeight), cb(y.size() / 4), cr(y.size() / 4);
  for (size_t i = 0; i < y.size(); ++i) {
    const float* p = &rgb[3 * i];
    y[i] = Clamp8(16 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255);
  }
  for (int j = 0; j < kHeight / 2; ++j) {
    for (int i = 0; i < kWidth / 2; ++i) {
      double s[3] = {0, 0, 0};
      for (int d = 0; d < 4; ++d) {
        const float* p = &rgb[3 * ((size_t(2 * j + d / 2) * kWidth) + 2 * i + d % 2)];
        for (int c = 0; c < 3; ++c) s[c] += p[c] / 4;
      }
      const size_t k = size_t(j) * (kWidth / 2) + i;
      cb[k] = Clamp8(128 + (-37.797 * s[0] - 74.203 * s[1] + 112.0 * s[2]) / 255);
      cr[k] = Clamp8(128 + (112.0 * s[0] - 93.786 * s[1] - 18.214 * s[2]) / 255);
    }
  }
  std::fputs("FRAME\n", f);
  std::fwrite(y.data(), 1, y.size(), f);
  std::fwrite(cb.data(), 1, cb.size(), f);
  std::fwrite(cr.data(), 1, cr.size(), f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: zelk_clipgen OUT.y4m FRAMES PHOTO.ppm [PHOTO.ppm ...]\n");
    return 1;
  }
  const int frames = std::atoi(argv[2]);
  std::vector<Photo> photos(argc - 3);
  for (int i = 3; i < argc; ++i) {
    if (!ReadPpm(argv[i], &photos[i - 3])) {
      std::fprintf(stderr, "zelk_clipgen: %s is no 8-bit PPM of at least %dx%d\n", argv[i], kWidth,
                   kHeight);
      return 1;
    }
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out || frames <= 0) return 1;
  std::fprintf(out, "YUV4MPEG2 W%d H%d F25:1 Ip A1:1 C420jpeg\n", kWidth, kHeight);
  // Each picture holds for an equal share of the clip plus the fade into the next.
  const int count = int(photos.size());
  const double share = double(frames + (count - 1) * kFade) / count;
  std::vector<float> rgb(size_t(kWidth) * kHeight * 3);
  for (int t = 0; t < frames; ++t) {
    std::fill(rgb.begin(), rgb.end(), 0.0f);
    for (int k = 0; k < count; ++k) {
      const double start = k * (share - kFade), local = t - start;
      if (local < 0 || local >= share) continue;
      float weight = 1;
      if (k > 0 && local < kFade) weight = float((local + 1) / (kFade + 1));
      if (k + 1 < count && local >= share - kFade) weight = float((share - local) / (kFade + 1));
      Render(photos[k], CameraAt(photos[k], k, local / share), weight, &rgb);
    }
    WriteFrame(out, rgb);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
