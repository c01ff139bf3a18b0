// Read-ahead throughput of the default provider on a file in the system's cache: a whole movie
// streamed through the ring in background chunks and copied out as frame packets, against the
// same packets read straight from the file (no ring, as for a preloading open).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sdk/decode/io/zelkfile.h"
#include "sdk/decode/zelkmovie.h"

namespace {

constexpr uint32_t kMovieBytes = 32u << 20;

// Written once per run and removed when the process ends.
struct MovieFileOnDisk {
  std::string path = std::string(P_tmpdir) + "/zelk_file_provider_bench_" +
                     std::to_string(std::random_device{}()) + ".bin";
  MovieFileOnDisk() {
    std::vector<char> bytes(kMovieBytes);
    for (uint32_t i = 0; i < kMovieBytes; ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ~MovieFileOnDisk() { std::remove(path.c_str()); }
};

const std::string& MovieFile() {
  static const MovieFileOnDisk file;
  return file.path;
}

// Streams the whole movie in packets of state.range(0) bytes; state.range(1) is the ring size
// asked for (0: every packet is a file read).
void BM_StreamMovie(benchmark::State& state) {
  const uint32_t packet = static_cast<uint32_t>(state.range(0));
  const uint32_t wanted = static_cast<uint32_t>(state.range(1));
  auto movie = std::make_unique<ZelkMovie>();
  IoProvider* io = &movie->io;
  // One thread only: the lock callbacks have nothing to guard.
  io->TryLockIo = [](IoProvider*) { return 1; };
  if (!ZelkFileProviderOpen(io, MovieFile().c_str(), 0)) {
    state.SkipWithError("cannot open the movie file");
    return;
  }
  std::vector<uint8_t> ring(wanted ? io->GetBufferSize(io, wanted) : 0);
  io->SetInfo(io, ring.data(), static_cast<uint32_t>(ring.size()), kMovieBytes, 0);
  std::vector<uint8_t> dest(packet);
  for (auto _ : state) {
    for (uint32_t offset = 0; offset + packet <= kMovieBytes; offset += packet) {
      while (io->Idle(io) > 0 && io->bufferUsed < 2 * packet) {
      }
      io->ReadFrame(io, 1, offset, dest.data(), packet);
    }
    benchmark::DoNotOptimize(dest.data());
  }
  if (io->readError) state.SkipWithError("read error");
  state.SetBytesProcessed(int64_t(state.iterations()) * (kMovieBytes / packet) * packet);
  io->Close(io);
}
BENCHMARK(BM_StreamMovie)
    ->ArgNames({"packet", "ring"})
    ->Args({16 << 10, 1 << 20})
    ->Args({64 << 10, 1 << 20})
    ->Args({16 << 10, 0})
    ->Args({64 << 10, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
