// zelk_vs_vp8: decoding speed on natural content against libvpx's VP8 decoder at the same Y-PSNR.
//
//   zelk_vs_vp8 CLIP.y4m CLIP.zlk [ROUNDS]
//
// Measures the movie's Y-PSNR against its source, encodes the source with VP8 at the quantiser
// that matches it (kept in CLIP.zlk.vp8.ivf for later runs), then decodes both in one process, in
// turn, ROUNDS times (default 5), at one and two threads, and prints the best times and their
// ratios (above 1: we are faster), and the --md5 hashing cost per frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vp8clip.h"
#include "zelkclip.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zelk_vs_vp8 CLIP.y4m CLIP.zlk [ROUNDS]\n");
    return 1;
  }
  const std::string y4m = argv[1], movie = argv[2];
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

  uint32_t frames = 0;
  const double psnr = bench::ZelkPsnr(movie, y4m, &frames);
  if (psnr <= 0) {
    std::fprintf(stderr, "zelk_vs_vp8: cannot decode %s against %s\n", movie.c_str(), y4m.c_str());
    return 1;
  }
  std::printf("Zelk: %u frames, Y-PSNR %.2f dB\n", frames, psnr);
  std::fflush(stdout);
  bench::Vp8Clip vp8;
  if (!bench::MatchVp8(y4m, psnr, movie + ".vp8.ivf", &vp8)) {
    std::fprintf(stderr, "zelk_vs_vp8: the VP8 encode failed\n");
    return 1;
  }
  size_t vp8Bytes = 0;
  for (const auto& f : vp8.frames) vp8Bytes += f.size();
  std::printf("VP8:  %zu packets, quantiser %d, Y-PSNR %.2f dB, %.0f bytes a frame\n",
              vp8.frames.size(), vp8.quantiser, vp8.psnrY, double(vp8Bytes) / frames);

  for (const uint32_t threads : {1u, 2u}) {
    double zelk = 1e30, other = 1e30;
    for (int r = 0; r < rounds; ++r) {
      const double z = bench::DecodeZelk(movie, threads);
      const double v = bench::DecodeVp8(vp8, threads);
      if (z < 0 || v < 0) {
        std::fprintf(stderr, "zelk_vs_vp8: a decode failed\n");
        return 1;
      }
      zelk = std::min(zelk, z);
      other = std::min(other, v);
    }
    std::printf("decode only, %u thread%s: Zelk %.1f fps, VP8 %.1f fps, ratio %.2fx (goal %s)\n",
                threads, threads == 1 ? "" : "s", frames / zelk, frames / other, other / zelk,
                threads == 1 ? ">= 1.5x" : ">= 1.8x");
    std::fflush(stdout);
  }
  const bench::HashCost md5 = bench::Md5Cost(movie);
  std::printf("--md5 per frame: zelkdec %.2f ms, nettle %.2f ms on the same planes\n",
              md5.ours * 1e3, md5.nettle * 1e3);
  return 0;
}
