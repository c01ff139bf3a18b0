// Speed of the inverse transform kernels and the coefficient and residue readers, per 8x8 block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sdk/decode/video/bitreader.h"
#include "sdk/decode/video/dct.h"
#include "sdk/decode/video/idct.h"
#include "sdk/decode/video/idct_kernels.h"
#include "sdk/decode/video/quant.h"
#include "sdk/decode/video/residue.h"
#include "sdk/encode/video/coeffwriter.h"

namespace {

// Times the decoder's inverse transforms and its two bit-stream readers on generated blocks. The
// transform benchmarks take coefficients directly, while the reader benchmarks first write a
// stream with the encoder's writers, outside the timed loop, and then parse it from the start in
// each iteration. An iteration handles kBlocks blocks throughout, and the shared rate helper
// relies on that.
constexpr int kBlocks = 256;

struct Block {
  // The struct's size is 128 bytes, a multiple of 16, so the alignment holds for each element of a
  // vector too.
  alignas(16) int16_t c[64];
};

// Coefficients shrinking with frequency from `peak`, as quantised picture blocks have them; most
// high frequencies are zero.
std::vector<Block> TypicalBlocks(int peak = 96) {
  std::mt19937 rng(1);
  std::vector<Block> blocks(kBlocks);
  for (Block& b : blocks) {
    for (int pos = 0; pos < 64; ++pos) {
      // The limit halves with each diagonal. With peak 96 it is 96 at the first position, 24 where
      // row plus column is 2, 1 where it is 6, and zero from 7 on, which leaves at most 28
      // non-zero coefficients.
      const int scale = peak >> (pos / 8 + pos % 8);
      b.c[pos] = scale == 0 ? 0 : static_cast<int16_t>(int(rng() % (2 * scale + 1)) - scale);
    }
    // Replaces the first coefficient with 0 to 2047, whatever the peak.
    b.c[0] = static_cast<int16_t>(rng() % 2048);
  }
  return blocks;
}

void SetRates(benchmark::State& state) {
  const double blocks = static_cast<double>(state.iterations()) * kBlocks;
  state.counters["blocks/s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] = benchmark::Counter(blocks * 64 / 1e6, benchmark::Counter::kIsRate);
}

template <void (*Kernel)(const int16_t*, const int32_t*, uint8_t*)>
void BM_IdctKernel(benchmark::State& state) {
  const auto blocks = TypicalBlocks();
  alignas(16) uint8_t pixels[64];
  for (auto _ : state) {
    for (const Block& b : blocks) {
      Kernel(b.c, zelk::IntraQuant[4].data(), pixels);
      benchmark::DoNotOptimize(pixels);
    }
  }
  SetRates(state);
}
BENCHMARK(BM_IdctKernel<zelk::idct_detail::IdctPixelsScalar>)->Name("IdctKernel/scalar");
#if defined(__SSE2__)
BENCHMARK(BM_IdctKernel<zelk::idct_detail::IdctPixelsSse2>)->Name("IdctKernel/sse2");
#endif

// The entry points into a plane, with full blocks and with DC-only blocks (the flat path).
void BM_IdctIntoPlane(benchmark::State& state) {
  const bool dcOnly = state.range(0) == 1;
  const bool add = state.range(1) == 1;
  auto blocks = TypicalBlocks();
  if (dcOnly) {
    for (Block& b : blocks) std::memset(b.c + 1, 0, 63 * sizeof(int16_t));
  }
  // The blocks lie side by side in one row, so the plane is 2048 bytes wide and 8 lines high.
  constexpr ptrdiff_t kPitch = 8 * kBlocks;
  std::vector<uint8_t> plane(kPitch * 8), source(kPitch * 8, 100);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      if (add) {
        zelk::ZelkIdctAdd(blocks[i].c, 4, plane.data() + 8 * i, kPitch, source.data() + 8 * i,
                          kPitch);
      } else {
        zelk::ZelkIdctPut(blocks[i].c, zelk::IntraQuant[4].data(), plane.data() + 8 * i, kPitch);
      }
    }
    benchmark::DoNotOptimize(plane.data());
  }
  SetRates(state);
}
BENCHMARK(BM_IdctIntoPlane)->ArgNames({"dcOnly", "add"})->Args({0, 0})->Args({1, 0})->Args({0, 1});

void BM_ReadDctCoeffs(benchmark::State& state) {
  zelk::enc::VideoBitWriter w;
  for (const Block& b : TypicalBlocks(static_cast<int>(state.range(0)))) {
    zelk::enc::WriteDctCoeffs(w, b.c);
  }
  const auto bytes = w.Bytes();
  state.counters["bits/block"] = static_cast<double>(w.BitCount()) / kBlocks;
  alignas(16) int16_t out[64];
  for (auto _ : state) {
    zelk::VideoBitReader r;
    // Reading moves the reader along, so a new one starts at bit 0 in each iteration and reads
    // exactly as many blocks as were written.
    r.Start(bytes.data(), bytes.size(), 0);
    for (int i = 0; i < kBlocks; ++i) {
      zelk::ZelkReadDctCoeffs(&r, out);
      benchmark::DoNotOptimize(out);
    }
  }
  SetRates(state);
}
// A higher peak reaches further into the high frequencies: non-zero values end at diagonal 3 for
// 12, 6 for 96 and 9 for 768.
BENCHMARK(BM_ReadDctCoeffs)->ArgName("peak")->Arg(12)->Arg(96)->Arg(768);

void BM_ReadResidue(benchmark::State& state) {
  std::mt19937 rng(2);
  zelk::enc::VideoBitWriter w;
  for (int i = 0; i < kBlocks; ++i) {
    int8_t residue[64];
    // A third of the entries draw from -4 to 4, and one draw in nine is zero again, so about 19 of
    // 64 end up non-zero.
    for (auto& v : residue) v = static_cast<int8_t>(rng() % 3 == 0 ? int(rng() % 9) - 4 : 0);
    zelk::enc::WriteResidue(w, residue, 127);
  }
  const auto bytes = w.Bytes();
  state.counters["bits/block"] = static_cast<double>(w.BitCount()) / kBlocks;
  int8_t out[64];
  for (auto _ : state) {
    zelk::VideoBitReader r;
    r.Start(bytes.data(), bytes.size(), 0);
    for (int i = 0; i < kBlocks; ++i) {
      // The last argument matches the 127 given to the writer.
      zelk::ZelkReadResidue(&r, out, 127);
      benchmark::DoNotOptimize(out);
    }
  }
  SetRates(state);
}
BENCHMARK(BM_ReadResidue);

}  // namespace
