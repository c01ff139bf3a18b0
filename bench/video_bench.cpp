// Video decoding speed on 1920x1080 frames: intra only, a typical inter mix, skip only, and skip
// only against copying the planes with memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/decode/video/videoframe.h"
#include "sdk/encode/video/blockwriter.h"
#include "sdk/encode/video/videopart.h"

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

enum class Mix { kIntra, kInter, kSkip };

// Two sets of frame buffers and the tables that a decode takes. The planes in `fb` point into
// `storage`, so a copied Movie would still decode into the planes of the one it was copied from.
struct Movie {
  Movie() {
    zelk::DescribeFrameBuffers(&fb, kWidth, kHeight, 2, false);
    // Rounded up to a multiple of 16: a chroma width of 964 gives a pitch of 976.
    const uint32_t chromaPitch = (fb.chromaWidth + 15) & ~15u;
    for (uint32_t s = 0; s < 2; ++s) {
      for (uint32_t i = 0; i < 3; ++i) {
        zelk::PlaneBuffer& p = fb.sets[s].planes[i];
        const bool chroma = i != zelk::kPlaneLuma;
        p.pitch = chroma ? chromaPitch : fb.lumaWidth;
        // Set 0 takes entries 0 to 2 and set 1 entries 3 to 5, an order that the memcpy benchmark
        // relies on. When the outer vector grows, the inner ones are moved and keep their memory,
        // so pointers taken earlier stay valid.
        storage.emplace_back(size_t{p.pitch} * (chroma ? fb.chromaHeight : fb.lumaHeight), 0x40);
        p.pixels = storage.back().data();
      }
    }
    sizes = zelk::ComputeBundleSizes(kWidth);
    // One byte for each 16x16 square, rounded up: 120 across and 68 down for 1920x1080, since 1080
    // / 16 is 67.5.
    mapStride = (kWidth + 15) / 16;
    map.assign(size_t{mapStride} * ((kHeight + 15) / 16), 0);
  }
  uint32_t Decode(const std::vector<uint8_t>& part) {
    // Each decode starts from a cleared map, so that no iteration depends on the one before; the
    // clearing is part of the measured time.
    std::memset(map.data(), 0, map.size());
    return zelk::ZelkDecodeVideoFrame(sizes, fb, map.data(), mapStride, part.data(),
                                      part.data() + part.size(), 0x100, 0);
  }
  // The bytes of one set: the first three entries of `storage`.
  size_t PlaneBytes() const {
    size_t n = 0;
    for (uint32_t i = 0; i < 3; ++i) n += storage[i].size();
    return n;
  }
  zelk::FrameBuffers fb;
  zelk::BundleSizes sizes;
  std::vector<std::vector<uint8_t>> storage;
  std::vector<uint8_t> map;
  uint32_t mapStride;
};

// The DC is 0 to dcRange - 1; the others are -30 to 30 at positions 1 to 20. Positions can repeat
// and values can be 0, so acCount is an upper limit on the nonzero ones.
void RandomCoeffs(std::mt19937& rng, int16_t coeffs[64], uint32_t acCount, int dcRange) {
  std::memset(coeffs, 0, 64 * sizeof(int16_t));
  coeffs[0] = static_cast<int16_t>(rng() % dcRange);
  for (uint32_t i = 0; i < acCount; ++i)
    coeffs[1 + rng() % 20] = static_cast<int16_t>(static_cast<int>(rng() % 61) - 30);
}

// Writes one plane as 8x8 blocks, left to right and top to bottom. The fixed seed gives the same
// blocks on every run of a build, so that timings can be compared.
zelk::enc::VideoBitWriter Plane(Mix mix, uint32_t width, uint32_t height, uint32_t seed) {
  namespace enc = zelk::enc;
  std::mt19937 rng(seed);
  enc::PlaneWriter w(width);
  int16_t coeffs[64];
  for (uint32_t y = 0; y < height; y += 8) {
    w.NextRow();
    for (uint32_t x = 0; x < width; x += 8) {
      if (mix == Mix::kSkip) {
        enc::WriteSkip(w);
        continue;
      }
      if (mix == Mix::kIntra) {
        RandomCoeffs(rng, coeffs, 6, 2048);
        enc::WriteIntra(w, coeffs, rng() % 16);
        continue;
      }
      // Offsets that stay inside the plane.
      const bool inner = x >= 16 && y >= 16 && x + 24 <= width && y + 24 <= height;
      // From -4 to 4. In a plane 1920 wide the last inner block starts at x = 1896, so its source
      // ends at 1908 at most; blocks near the edges get no offset.
      const int dx = inner ? static_cast<int>(rng() % 9) - 4 : 0;
      const int dy = inner ? static_cast<int>(rng() % 9) - 4 : 0;
      // Out of ten blocks, on average five are skipped, two only move, and one each is motion with
      // a residual, a fill and a two-colour pattern.
      const uint32_t pick = rng() % 10;
      if (pick < 5) {
        enc::WriteSkip(w);
      } else if (pick < 7) {
        enc::WriteMotion(w, dx, dy);
      } else if (pick < 8) {
        RandomCoeffs(rng, coeffs, 3, 64);
        enc::WriteInter(w, dx, dy, coeffs, rng() % 16);
      } else if (pick < 9) {
        enc::WriteFill(w, static_cast<uint8_t>(rng()));
      } else {
        uint8_t rows[8];
        for (uint8_t& r : rows) r = static_cast<uint8_t>(rng());
        enc::WritePattern(w, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), rows);
      }
    }
  }
  return w.Finish();
}

// Each plane has its own seed, so the two chroma planes differ although their size is the same.
std::vector<uint8_t> Frame(Mix mix, const zelk::FrameBuffers& fb) {
  const auto luma = Plane(mix, fb.lumaWidth, fb.lumaHeight, 1);
  const auto c1 = Plane(mix, fb.chromaWidth, fb.chromaHeight, 2);
  const auto c2 = Plane(mix, fb.chromaWidth, fb.chromaHeight, 3);
  return zelk::enc::AssembleVideoPart({nullptr, &luma, &c1, &c2}, false);
}

// A frame is 2.0736 megapixels, and the flag multiplies that by the iterations and divides by the
// time: 10 ms per frame shows as about 207.
void SetRates(benchmark::State& state) {
  state.counters["MPixel/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void DecodeMix(benchmark::State& state, Mix mix) {
  Movie movie;
  // Encoded before the loop, so only decoding is timed.
  const std::vector<uint8_t> part = Frame(mix, movie.fb);
  for (auto _ : state) benchmark::DoNotOptimize(movie.Decode(part));
  SetRates(state);
  state.counters["frameBytes"] = static_cast<double>(part.size());
}

void BM_DecodeIntraOnly(benchmark::State& state) {
  DecodeMix(state, Mix::kIntra);
}
void BM_DecodeInterMix(benchmark::State& state) {
  DecodeMix(state, Mix::kInter);
}
void BM_DecodeSkipOnly(benchmark::State& state) {
  DecodeMix(state, Mix::kSkip);
}

// Skip-only decoding and a memcpy of the same planes, timed in turn in each iteration; the
// counter skipOverMemcpy is the ratio of their times.
void BM_SkipOnlyAgainstMemcpy(benchmark::State& state) {
  Movie movie;
  const std::vector<uint8_t> part = Frame(Mix::kSkip, movie.fb);
  using Clock = std::chrono::steady_clock;
  Clock::duration decode{}, copy{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(movie.Decode(part));
    const auto t1 = Clock::now();
    // Copies the three planes of set 0 over those of set 1.
    for (uint32_t i = 0; i < 3; ++i)
      std::memcpy(movie.storage[3 + i].data(), movie.storage[i].data(), movie.storage[i].size());
    // Makes the compiler treat the copied bytes as read, so that it cannot drop the copies.
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    decode += t1 - t0;
    copy += t2 - t1;
  }
  // Above 1 the decode is the slower: 3 ms against 2 ms gives 1.5.
  state.counters["skipOverMemcpy"] =
      static_cast<double>(decode.count()) / static_cast<double>(copy.count());
  // Divided here by the copies' own time; a rate counter would divide by the time of the whole
  // loop, decodes included.
  state.counters["memcpyMB/s"] =
      benchmark::Counter(static_cast<double>(movie.PlaneBytes()) * state.iterations() / 1e6 /
                         std::chrono::duration<double>(copy).count());
}

BENCHMARK(BM_DecodeIntraOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeInterMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSkipOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkipOnlyAgainstMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
