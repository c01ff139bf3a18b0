// Frames per second of `zelkdec --md5` on a 1920 x 1080 movie, decoding each frame on one async
// thread or split over two. The built tool runs as a whole, reading the movie from a file in the
// system's cache, so the figure includes its start, the open and the digests; the decode alone
// is measured beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/decode/frame/doframe_movies.h"
#include "zelk/zelk.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kFrames = 50;

const std::vector<uint8_t>& Movie() {
  static const std::vector<uint8_t> bytes = [] {
    zelk::test::PictureMovieRecipe r;
    r.width = 1920;
    r.height = 1080;
    r.frames = kFrames;
    r.keyEvery = 25;
    r.rawEvery = 2;  // half of the blocks carry 64 bytes of pixels: a busy picture
    return zelk::test::MakePictureMovie(r);
  }();
  return bytes;
}

const std::string& MovieFile() {
  static const std::string path = [] {
    const std::string p = (fs::temp_directory_path() / "zelkdec_bench_1080p.zlk").string();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(Movie().data()), std::streamsize(Movie().size()));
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

// The decode alone, in this process, from memory: what the split over two threads gains.
void BM_DecodeFrames(benchmark::State& state) {
  const uint32_t second = state.range(0) == 2 ? 1 : 0;
  ZelkStartAsyncThread(0);
  ZelkStartAsyncThread(1);
  HZELK movie = ZelkOpenMovie(Movie().data(), ZELK_OPEN_FROM_MEMORY);
  for (auto _ : state) {
    ZelkDecodeFrameAsync(movie, 0, second);
    ZelkDecodeFrameWait(movie);
    ZelkAdvanceFrame(movie);
  }
  ZelkCloseMovie(movie);
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFrames)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
