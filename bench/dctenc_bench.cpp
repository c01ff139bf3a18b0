// Speed of the encoder's transform side, per 8x8 block: the forward transform kernels and whole
// candidates (quantiser search, exact bit counts, the decoder's reconstruction).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sdk/encode/video/dctenc_fdct.h"
#include "sdk/encode/video/enc/candidate.h"

namespace {

// Times transform kernels on random residuals and candidate makers on a pair of synthetic
// pictures. The function under test is a template argument, so one benchmark body serves several
// functions with the same signature. The candidate benchmark walks a block context over the
// picture, changing just the position and the two block pointers between calls, and both
// benchmarks turn their block counts into a rate through one helper.
constexpr uint32_t kSide = 128;  // a picture of 16 x 16 blocks

void SetBlockRate(benchmark::State& state, double blocksPerIteration) {
  state.counters["blocks/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * blocksPerIteration, benchmark::Counter::kIsRate);
}

// A picture with smooth areas, edges and noise, and a previous one moved by a pixel.
struct Pictures {
  std::vector<uint8_t> current, previous;
  Pictures() : current(kSide * kSide), previous(kSide * kSide) {
    std::mt19937 rng(7);
    for (uint32_t y = 0; y < kSide; ++y) {
      for (uint32_t x = 0; x < kSide; ++x) {
        // Tiles of 16 x 16 hold either a ramp or vertical stripes, 5 pixels wide, of 60 and 180.
        // The ramp wraps in the cast to a byte: x = 100, y = 0 gives 300, stored as 44 before
        // noise, which adds hard edges to the smooth tiles.
        const uint32_t base = (x / 16 + y / 16) % 3 == 0 ? (x * 3 + y) : ((x / 5) & 1) * 120 + 60;
        previous[y * kSide + x] = static_cast<uint8_t>(base + rng() % 12);
      }
    }
    // Takes the pixel to the right, wrapping at the picture's edge, and adds noise of 0 to 4.
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x)
        current[y * kSide + x] =
            static_cast<uint8_t>(previous[y * kSide + (x + 1) % kSide] + rng() % 5);
  }
};

template <void (*Kernel)(const int16_t*, int32_t*)>
void BM_ForwardDct(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<int16_t> blocks(256 * 64);
  // Values run from -255 to 255, the range of a difference between two 8-bit pixels.
  for (int16_t& v : blocks) v = static_cast<int16_t>(int(rng() % 511) - 255);
  alignas(16) int32_t out[64];
  for (auto _ : state) {
    for (size_t b = 0; b < blocks.size(); b += 64) {
      Kernel(blocks.data() + b, out);
      benchmark::DoNotOptimize(out);
    }
  }
  SetBlockRate(state, 256);
}
BENCHMARK(BM_ForwardDct<zelk::enc::fdct_detail::ForwardDctScalar>)->Name("ForwardDct/scalar");
#if defined(__SSE2__)
BENCHMARK(BM_ForwardDct<zelk::enc::fdct_detail::ForwardDctSse2>)->Name("ForwardDct/sse2");
#endif

// Args: quantiser indices searched (all 16, or 4 around the middle), lambda.
template <bool (*Make)(const zelk::enc::BlockContext&, zelk::enc::Candidate&), uint32_t Step>
void BM_Candidate(benchmark::State& state) {
  static const Pictures pictures;
  zelk::enc::BlockContext ctx{};
  ctx.sourcePitch = kSide;
  ctx.previousPlane = pictures.previous.data();
  ctx.planeWidth = ctx.planeHeight = ctx.planePitch = kSide;
  ctx.lambda = static_cast<double>(state.range(1));
  const uint32_t span = static_cast<uint32_t>(state.range(0));
  // A span of 16 searches indices 0 to 15; a span of 4 searches 6 to 9.
  ctx.quantMin = span == 16 ? 0 : 6;
  ctx.quantMax = ctx.quantMin + span - 1;
  zelk::enc::Candidate candidate;
  double blocks = 0;
  for (auto _ : state) {
    blocks = 0;
    // Step 8 makes 256 calls per pass and Step 16 makes 64. The rate counts calls, so with Step 16
    // one counted block covers 16 x 16 pixels.
    for (uint32_t y = 0; y + Step <= kSide; y += Step) {
      for (uint32_t x = 0; x + Step <= kSide; x += Step) {
        ctx.x = x;
        ctx.y = y;
        ctx.source = pictures.current.data() + y * kSide + x;
        // The prediction is taken from the same position, although the content has moved by a
        // pixel, so there is a real difference left to code.
        ctx.prediction = pictures.previous.data() + y * kSide + x;
        benchmark::DoNotOptimize(Make(ctx, candidate));
        ++blocks;
      }
    }
  }
  SetBlockRate(state, blocks);
}

void CandidateArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"quants", "lambda"});
  for (int64_t quants : {16, 4})
    for (int64_t lambda : {4, 100}) b->Args({quants, lambda});
}

BENCHMARK(BM_Candidate<zelk::enc::MakeIntraCandidate, 8>)
    ->Name("IntraCandidate")
    ->Apply(CandidateArgs);
BENCHMARK(BM_Candidate<zelk::enc::MakeScaledIntraCandidate, 16>)
    ->Name("ScaledIntraCandidate")
    ->Apply(CandidateArgs);
BENCHMARK(BM_Candidate<zelk::enc::MakeInterCandidate, 8>)
    ->Name("InterCandidate")
    ->Apply(CandidateArgs);
BENCHMARK(BM_Candidate<zelk::enc::MakeResidueCandidate, 8>)
    ->Name("ResidueCandidate")
    ->Args({16, 4})
    ->Args({16, 100});

}  // namespace
