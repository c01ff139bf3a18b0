// Frames per second of `zelkdec --md5` on a 1920 x 1080 movie, decoding each frame on one async
// thread or split over two. The built tool runs as a whole, reading the movie from a file in the
// system's cache, so the figure includes its start, the open and the digests.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/decode/doframe_movies.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kFrames = 50;

const std::string& MovieFile() {
  static const std::string path = [] {
    zelk::test::PictureMovieRecipe r;
    r.width = 1920;
    r.height = 1080;
    r.frames = kFrames;
    r.keyEvery = 25;
    r.rawEvery = 2;  // half of the blocks carry 64 bytes of pixels: a busy picture
    const std::vector<uint8_t> bytes = zelk::test::MakePictureMovie(r);
    const std::string p = (fs::temp_directory_path() / "zelkdec_bench_1080p.zlk").string();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }();
  return path;
}

fs::path Tool() {
  // bench/zelk_bench and src/tools/zelkdec/zelkdec share the build folder.
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "tools" / "zelkdec" /
         "zelkdec";
}

void BM_ZelkdecMd5(benchmark::State& state) {
  const fs::path tool = Tool();
  if (!fs::exists(tool)) {
    state.SkipWithError("zelkdec not built");
    return;
  }
  const std::string command = tool.string() + " " + MovieFile() + " --md5 --threads " +
                              std::to_string(state.range(0)) + " >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("zelkdec failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations() * kFrames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZelkdecMd5)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
