// Frame conversion speed at 1920x1080: megapixels per second for each variant, the vector
// Xrgb32 conversion against libyuv's I420-to-ARGB on the same planes, and a frame with 10 % of
// its blocks changed against the full conversion.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/nuvcpu.h"
#include "sdk/decode/convert/convertframe.h"
#include "sdk/decode/convert/formatsetup.h"
#include "sdk/decode/convert/vectorkernels.h"

#if defined(ZELK_HAVE_LIBYUV)
#include <libyuv.h>
#endif

namespace {

using namespace zelk;

constexpr uint32_t kWidth = 1920, kHeight = 1080;
constexpr double kMegapixels = kWidth * kHeight / 1e6;
constexpr uint32_t kBlockStride = kWidth / 16;

struct Frame {
  std::vector<uint8_t> luma, chromaV, chromaU, destBytes, scattered, clustered;
  uint8_t* dest;  // on a cache line boundary, as a display surface would be
  PlaneSet planes{};

  Frame()
      : luma(size_t(kWidth) * kHeight),
        chromaV(size_t(kWidth / 2) * (kHeight / 2)),
        chromaU(chromaV.size()),
        destBytes(size_t(kWidth) * 4 * kHeight + 64),
        scattered(size_t(kBlockStride) * ((kHeight + 15) / 16) + 1, 0),
        clustered(scattered.size(), 0),
        dest(destBytes.data() + (-reinterpret_cast<uintptr_t>(destBytes.data()) & 63)) {
    std::mt19937 rng(1);
    for (auto* plane : {&luma, &chromaV, &chromaU}) {
      for (auto& b : *plane) b = uint8_t(rng());
    }
    // One block in ten: each block on its own (the worst case), or three moving areas of
    // 280, 272 and 264 blocks out of 8160 (what motion looks like).
    for (size_t i = 0; i + 1 < scattered.size(); ++i) scattered[i] = rng() % 10 == 0;
    const uint32_t areas[3][4] = {{5, 3, 20, 14}, {60, 30, 16, 17}, {90, 50, 24, 11}};
    for (const auto& a : areas) {
      for (uint32_t by = a[1]; by < a[1] + a[3]; ++by) {
        for (uint32_t bx = a[0]; bx < a[0] + a[2]; ++bx) clustered[by * kBlockStride + bx] = 1;
      }
    }
    planes.planes[kPlaneLuma] = {1, luma.data(), kWidth};
    planes.planes[kPlaneChroma1] = {1, chromaV.data(), kWidth / 2};
    planes.planes[kPlaneChroma2] = {1, chromaU.data(), kWidth / 2};
  }
};

Frame& TheFrame() {
  static Frame frame;
  return frame;
}

ConvertFrameInput InputFor(Frame& f, uint32_t format, const uint8_t* map) {
  ConvertFrameInput in{};
  in.planes = &f.planes;
  in.source = {kWidth, kHeight};
  in.dest = f.dest;
  in.destPitch = int32_t(kWidth * 4);
  in.destHeight = kHeight;
  in.flags = format;
  in.changeMap = map;
  in.blockStride = kBlockStride;
  return in;
}

constexpr uint32_t kVector = kFeaturesKnown | kFeatureMmx;
constexpr uint32_t kScalar = kFeaturesKnown;

void Rate(benchmark::State& state) {
  state.counters["Mpx/s"] =
      benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Convert(benchmark::State& state, uint32_t format, uint32_t features, VectorForm form) {
  if (!VectorFormAvailable(form, NuvCpuFeatures())) {
    state.SkipWithError("vector form not available on this processor");
    return;
  }
  Frame& f = TheFrame();
  ConvertState s{};
  s.vectorForm = form;
  ConvertFrameInput in = InputFor(f, format, nullptr);
  in.features = features;
  for (auto _ : state) {
    ConvertPicture(s, in, nullptr);
    benchmark::DoNotOptimize(f.dest);
  }
  Rate(state);
}

const VectorForm kBest = BestVectorForm(NuvCpuFeatures());
BENCHMARK_CAPTURE(BM_Convert, Xrgb32_vector, Xrgb32, kVector, kBest);
BENCHMARK_CAPTURE(BM_Convert, Xrgb32_scalar, Xrgb32, kScalar, kBest);
BENCHMARK_CAPTURE(BM_Convert, Rgb565_vector, Rgb565, kVector, kBest);
BENCHMARK_CAPTURE(BM_Convert, Rgb565_scalar, Rgb565, kScalar, kBest);
BENCHMARK_CAPTURE(BM_Convert, YUY2_vector, YUY2, kVector, kBest);
BENCHMARK_CAPTURE(BM_Convert, YUY2_scalar, YUY2, kScalar, kBest);
BENCHMARK_CAPTURE(BM_Convert, Pal332_vector, Pal332, kVector, kBest);
BENCHMARK_CAPTURE(BM_Convert, Pal332_scalar, Pal332, kScalar, kBest);
// The vector variant's forms one by one.
BENCHMARK_CAPTURE(BM_Convert, Xrgb32_vector_portable, Xrgb32, kVector, VectorForm::kPortable);
BENCHMARK_CAPTURE(BM_Convert, Xrgb32_vector_sse2, Xrgb32, kVector, VectorForm::kSse2);
BENCHMARK_CAPTURE(BM_Convert, Xrgb32_vector_avx2, Xrgb32, kVector, VectorForm::kAvx2);
BENCHMARK_CAPTURE(BM_Convert, Xrgb32_vector_avx512, Xrgb32, kVector, VectorForm::kAvx512);

using Clock = std::chrono::steady_clock;

// Runs a and b on the same input, each in batches of 32 so that both meet the caches as they
// would frame after frame (a changed-block conversion touches little memory, and a full one
// just before it would evict that), and reports both rates and time(b) / time(a). The two
// take turns at going first, so that neither always inherits the other's cache state.
template <class A, class B>
void Compare(benchmark::State& state, A a, B b, const char* aName, const char* bName) {
  constexpr int kBatch = 32;
  Clock::duration ta{}, tb{};
  const auto batch = [](auto& run) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) run();
    return Clock::now() - t0;
  };
  bool aFirst = true;
  for (auto _ : state) {
    if (aFirst) {
      ta += batch(a);
      tb += batch(b);
    } else {
      tb += batch(b);
      ta += batch(a);
    }
    aFirst = !aFirst;
  }
  const double sa = std::chrono::duration<double>(ta).count();
  const double sb = std::chrono::duration<double>(tb).count();
  const double n = double(state.iterations()) * kBatch;
  state.counters[std::string(aName) + "_Mpx/s"] = kMegapixels * n / sa;
  state.counters[std::string(bName) + "_Mpx/s"] = kMegapixels * n / sb;
  state.counters[std::string(bName) + "/" + aName + "_time"] = sb / sa;
}

#if defined(ZELK_HAVE_LIBYUV)
// Both write the same buffer, so that neither gains from where its memory happens to lie.
void BM_Xrgb32AgainstLibyuv(benchmark::State& state) {
  Frame& f = TheFrame();
  ConvertState s{};
  s.vectorForm = kBest;
  ConvertFrameInput in = InputFor(f, Xrgb32, nullptr);
  in.features = kVector;
  Compare(
      state,
      [&] {
        libyuv::I420ToARGB(f.luma.data(), kWidth, f.chromaU.data(), kWidth / 2, f.chromaV.data(),
                           kWidth / 2, f.dest, kWidth * 4, kWidth, kHeight);
        benchmark::DoNotOptimize(f.dest);
      },
      [&] {
        ConvertPicture(s, in, nullptr);
        benchmark::DoNotOptimize(f.dest);
      },
      "libyuv", "zelk");
}
BENCHMARK(BM_Xrgb32AgainstLibyuv);
#endif

// Changed-block conversion of a frame with one block in ten marked, against the full one.
void BM_ChangedAgainstFull(benchmark::State& state, bool clustered) {
  Frame& f = TheFrame();
  ConvertState s{};
  s.vectorForm = kBest;
  ConvertFrameInput full = InputFor(f, Xrgb32, nullptr);
  full.features = kVector;
  ConvertFrameInput changed =
      InputFor(f, Xrgb32, clustered ? f.clustered.data() : f.scattered.data());
  changed.features = kVector;
  Compare(
      state, [&] { ConvertPicture(s, full, nullptr); },
      [&] { ConvertPicture(s, changed, nullptr); }, "full", "changed10");
}
BENCHMARK_CAPTURE(BM_ChangedAgainstFull, clustered, true);
BENCHMARK_CAPTURE(BM_ChangedAgainstFull, scattered, false);

}  // namespace
