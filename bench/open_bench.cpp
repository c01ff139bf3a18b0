// Time of ZelkOpenMovie plus ZelkCloseMovie for one movie file in the system's cache: streamed
// (ring filled by the open, IO thread started), streamed without filling, preloaded, and from
// the caller's memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdk/encode/containerwriter.h"
#include "zelk/zelk.h"

namespace {

// 250 frames of 20 KB at 25 fps: 5 MB, about 500 KB per second.
const std::vector<uint8_t>& Movie() {
  static const std::vector<uint8_t> bytes = [] {
    zelk::enc::MovieSpec layout;
    layout.width = 320;
    layout.height = 240;
    std::vector<zelk::enc::FrameSpec> frames(250);
    for (size_t k = 0; k < frames.size(); ++k) {
      frames[k].key = k % 25 == 0;
      frames[k].video.assign(20000, static_cast<uint8_t>(k));
    }
    return zelk::enc::WriteMovie(layout, frames);
  }();
  return bytes;
}

const std::string& MovieFile() {
  static const std::string path = [] {
    std::string p = std::string(P_tmpdir) + "/zelk_open_bench.zlk";
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(Movie().data(), 1, Movie().size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

enum Source { kStreamed, kStreamedNoFill, kPreloaded, kInMemory };

void BM_OpenClose(benchmark::State& state, Source source) {
  const void* name =
      source == kInMemory ? static_cast<const void*>(Movie().data()) : MovieFile().c_str();
  uint32_t flags = 0;
  if (source == kStreamedNoFill) flags = ZELK_OPEN_NO_FILL;
  if (source == kPreloaded) flags = ZELK_OPEN_PRELOAD;
  if (source == kInMemory) flags = ZELK_OPEN_FROM_MEMORY;
  // Keeps the IO thread between iterations, as a player opening one movie after another does.
  flags |= ZELK_OPEN_KEEP_SERVICES;
  for (auto _ : state) {
    HZELK movie = ZelkOpenMovie(name, flags);
    if (!movie) {
      state.SkipWithError(ZelkGetError());
      return;
    }
    benchmark::DoNotOptimize(movie->frameNum);
    ZelkCloseMovie(movie);
  }
}
BENCHMARK_CAPTURE(BM_OpenClose, streamed, kStreamed)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenClose, streamed_no_fill, kStreamedNoFill)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenClose, preloaded, kPreloaded)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenClose, in_memory, kInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
