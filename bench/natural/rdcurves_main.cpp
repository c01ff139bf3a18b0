// Bytes against Y-PSNR on a natural-content clip: zelkenc's encoder at several qualities and
// presets, libtheora's encoder (its best search) and libvpx's VP8 encoder, each decoded by its
// own decoder, with the byte ratio at equal PSNR interpolated from the curves; then the encode
// speed at 1, 2 and 4 threads.
//   zelk_rd_curves CLIP.y4m [FRAMES]      (default 50 frames)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sdk/encode/video/enc/frameencoder.h"
#include "sdk/encode/video/enc/ratecontrol.h"
#include "theoraclip.h"
#include "vp8clip.h"
#include "y4mclip.h"

namespace {

using bench::RdPoint;
using zelk::enc::Preset;

constexpr uint32_t kKeyInterval = 250;  // zelkenc's default at 25 frames a second

// The first `frames` pictures, held in memory so that every encode reads the same.
struct Pictures {
  uint32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
};

bool Load(const std::string& path, uint32_t frames, Pictures* out) {
  bench::Y4mClip clip;
  if (!clip.Open(path)) return false;
  out->width = clip.width;
  out->height = clip.height;
  std::vector<uint8_t> planes;
  while (out->frames.size() < frames && clip.Next(&planes)) out->frames.push_back(planes);
  return !out->frames.empty();
}

// Encodes as zelkenc does at constant quality; the encoder checks every plane against the
// decoder's reading of it. `packets` (if given) receives the video parts.
RdPoint EncodeZelk(const Pictures& clip, Preset preset, uint32_t quality, uint32_t threads,
                   std::vector<std::vector<uint8_t>>* packets = nullptr) {
  zelk::enc::VideoFormat format;
  format.width = clip.width;
  format.height = clip.height;
  zelk::enc::FrameEncoder encoder(format);
  zelk::enc::FrameSettings settings;
  settings.preset = preset;
  settings.lambda = zelk::enc::LambdaForQuality(quality);
  settings.threads = threads;
  const size_t luma = size_t(clip.width) * clip.height;
  RdPoint point;
  point.setting = int(quality);
  uint64_t sse = 0, samples = 0;
  uint32_t sinceKey = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < clip.frames.size(); ++i) {
    const uint8_t* y = clip.frames[i].data();
    const zelk::enc::SourcePicture picture{y,          y + luma,       y + luma * 5 / 4, nullptr,
                                           clip.width, clip.width / 2, clip.width};
    const bool key = i == 0 || sinceKey + 1 >= kKeyInterval || encoder.IsSceneCut(picture);
    const std::vector<uint8_t>& packet = encoder.Encode(picture, key, settings);
    if (!encoder.ReconstructionMatches()) {
      std::fprintf(stderr, "zelk: frame %zu decodes differently from the encoder's pictures\n", i);
      std::exit(1);
    }
    point.bytes += packet.size() + (packet.size() & 1);
    if (packets) packets->push_back(packet);
    sse += encoder.LastErrors()[0].sse;
    samples += encoder.LastErrors()[0].pixels;
    sinceKey = key ? 0 : sinceKey + 1;
  }
  point.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  point.psnrY = bench::Psnr(double(sse), double(samples));
  return point;
}

// The yardstick's bytes at `psnr`, interpolated in log bytes between the two nearest points of
// its curve; negative when the curve does not reach that PSNR.
double BytesAt(std::vector<RdPoint> curve, double psnr) {
  std::sort(curve.begin(), curve.end(),
            [](const RdPoint& a, const RdPoint& b) { return a.psnrY < b.psnrY; });
  for (size_t i = 1; i < curve.size(); ++i) {
    const RdPoint &lo = curve[i - 1], &hi = curve[i];
    if (psnr < lo.psnrY || psnr > hi.psnrY || hi.psnrY <= lo.psnrY) continue;
    const double t = (psnr - lo.psnrY) / (hi.psnrY - lo.psnrY);
    return std::exp(std::log(double(lo.bytes)) * (1 - t) + std::log(double(hi.bytes)) * t);
  }
  return -1;
}

void PrintCurve(const char* name, const std::vector<RdPoint>& curve, uint32_t frames,
                const std::vector<RdPoint>* theora, const std::vector<RdPoint>* vp8) {
  std::printf("%s\n  %8s %12s %10s %9s %10s %8s %8s\n", name, "setting", "bytes", "bytes/fr",
              "Y-PSNR", "enc fps", "/theora", "/vp8");
  for (const RdPoint& p : curve) {
    std::printf("  %8d %12llu %10.0f %9.2f %10.2f", p.setting, (unsigned long long)p.bytes,
                double(p.bytes) / frames, p.psnrY, p.seconds > 0 ? frames / p.seconds : 0.0);
    for (const auto* other : {theora, vp8}) {
      const double b = other ? BytesAt(*other, p.psnrY) : -1;
      if (b > 0)
        std::printf(" %7.2fx", double(p.bytes) / b);
      else
        std::printf(" %8s", other ? "-" : "");
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zelk_rd_curves CLIP.y4m [FRAMES]\n");
    return 2;
  }
  const std::string path = argv[1];
  const uint32_t frames = argc > 2 ? uint32_t(std::atoi(argv[2])) : 50;
  Pictures clip;
  if (!Load(path, frames, &clip)) {
    std::fprintf(stderr, "%s: not a 4:2:0 Y4M clip\n", path.c_str());
    return 1;
  }
  const uint32_t n = uint32_t(clip.frames.size());
  std::printf("%s: %ux%u, %u frames\n", path.c_str(), clip.width, clip.height, n);

  std::vector<RdPoint> theora;
  for (int q : {8, 16, 24, 32, 40, 48, 56, 63}) {
    RdPoint p;
    if (bench::EncodeTheora(path, n, q, kKeyInterval, &p)) theora.push_back(p);
  }
  std::vector<RdPoint> vp8;
  for (int q : {4, 8, 16, 24, 32, 40, 48, 56}) {
    bench::Vp8Clip v;
    if (!bench::EncodeVp8(path, q, &v, n)) continue;
    RdPoint p;
    p.setting = q;
    for (const auto& f : v.frames) p.bytes += f.size();
    p.psnrY = v.psnrY;
    vp8.push_back(p);
  }
  PrintCurve("theora (quality, best search)", theora, n, nullptr, &vp8);
  PrintCurve("vp8 (quantiser)", vp8, n, &theora, nullptr);

  const uint32_t qualities[] = {20, 30, 40, 50, 60, 70, 80, 90};
  for (const auto& [preset, name] :
       {std::pair{Preset::kFast, "zelk fast (quality)"}, std::pair{Preset::kMedium, "zelk medium"},
        std::pair{Preset::kSlow, "zelk slow"}}) {
    std::vector<RdPoint> curve;
    for (uint32_t q : qualities)
      curve.push_back(EncodeZelk(clip, preset, q, zelk::enc::AvailableCores()));
    PrintCurve(name, curve, n, &theora, &vp8);
  }

  // Speed of the medium preset at quality 60, and the same movie at every thread count.
  std::vector<std::vector<uint8_t>> one;
  std::printf("zelk medium, quality 60:");
  double base = 0;
  for (uint32_t threads : {1u, 2u, 4u}) {
    std::vector<std::vector<uint8_t>> packets;
    const RdPoint p = EncodeZelk(clip, Preset::kMedium, 60, threads, &packets);
    if (threads == 1) {
      one = packets;
      base = p.seconds;
    } else if (packets != one) {
      std::printf("\n%u threads give a different movie\n", threads);
      return 1;
    }
    std::printf("  %u thread%s %.2f fps (%.2fx)", threads, threads > 1 ? "s" : "", n / p.seconds,
                base / p.seconds);
  }
  std::printf("; the same bytes at every count\n");
  return 0;
}
