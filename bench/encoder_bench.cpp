// Video encoding speed, size and quality on a 1280x720 synthetic clip for each preset, and the
// decoding speed of what it makes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sdk/encode/video/enc/frameencoder.h"
#include "sdk/encode/video/enc/ratecontrol.h"
#include "sdk/encode/video/enc/syntheticclip.h"
#include "tests/encode/decoder_rig.h"

namespace {

// Draws a short clip once, encodes it whole per iteration, and for the decoding benchmark keeps
// the coded frames and replays them. The helper that encodes creates its own encoder, so a call
// starts without history, and it codes the frames in order because predicted frames build on
// earlier ones. Rates count the clip's frames times the iterations.
constexpr uint32_t kWidth = 1280, kHeight = 720, kFrames = 12;

const std::vector<zelk::enc::SyntheticClip>& Clip() {
  static const std::vector<zelk::enc::SyntheticClip> clip = [] {
    std::vector<zelk::enc::SyntheticClip> frames(kFrames,
                                                 zelk::enc::SyntheticClip(kWidth, kHeight));
    for (uint32_t i = 0; i < kFrames; ++i) frames[i].Draw(i);
    return frames;
  }();
  return clip;
}

zelk::enc::VideoFormat Format() {
  zelk::enc::VideoFormat f;
  f.width = kWidth;
  f.height = kHeight;
  return f;
}

// One key frame, then predicted frames, as zelkenc codes a scene.
std::vector<std::vector<uint8_t>> EncodeClip(zelk::enc::Preset preset, double* psnr,
                                             uint32_t threads = 1) {
  zelk::enc::FrameEncoder encoder(Format());
  zelk::enc::FrameSettings settings;
  settings.preset = preset;
  settings.threads = threads;
  settings.lambda = zelk::enc::LambdaForQuality(60);
  std::vector<std::vector<uint8_t>> parts;
  uint64_t sse = 0, pixels = 0;
  for (uint32_t i = 0; i < kFrames; ++i) {
    parts.push_back(encoder.Encode(Clip()[i].Picture(), i == 0, settings));
    // Errors are summed over the whole clip, so the result is the PSNR of the pooled error and not
    // an average of per-frame values.
    sse += encoder.LastErrors()[0].sse;
    pixels += encoder.LastErrors()[0].pixels;
  }
  // A mean squared error of 6.5 gives about 40 dB. Raising a zero sum to 1 avoids a division by
  // zero when the pictures match exactly.
  if (psnr)
    *psnr = 10 * std::log10(255.0 * 255 * double(pixels) / double(std::max<uint64_t>(sse, 1)));
  return parts;
}

void BM_Encode(benchmark::State& state) {
  const auto preset = static_cast<zelk::enc::Preset>(state.range(0));
  // Called for its side effect: the clip is drawn here, before the timed loop, instead of inside
  // the first encode.
  Clip();
  uint64_t bytes = 0;
  double psnr = 0;
  for (auto _ : state) {
    // bytes grows over all iterations, which is why bytes_per_frame divides by iterations as well
    // as frames.
    for (const auto& p : EncodeClip(preset, &psnr)) bytes += p.size();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
  state.counters["bytes_per_frame"] = double(bytes) / (double(state.iterations()) * kFrames);
  state.counters["psnr_y"] = psnr;
}
BENCHMARK(BM_Encode)
    ->ArgName("preset")
    ->Arg(int(zelk::enc::Preset::kFast))
    ->Arg(int(zelk::enc::Preset::kMedium))
    ->Arg(int(zelk::enc::Preset::kSlow))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The medium preset with the blocks decided on 1, 2 and 4 threads (zelkenc --threads).
void BM_EncodeThreads(benchmark::State& state) {
  Clip();
  for (auto _ : state) EncodeClip(zelk::enc::Preset::kMedium, nullptr, uint32_t(state.range(0)));
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
// Wall-clock time is needed here: by default the rate would use the main thread's CPU time, which
// leaves out work done on other threads.
BENCHMARK(BM_EncodeThreads)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_DecodeEncoded(benchmark::State& state) {
  const auto parts = EncodeClip(zelk::enc::Preset::kMedium, nullptr);
  for (auto _ : state) {
    // A new decoder per iteration lets the replay start again at the key frame; its construction
    // is part of the measured time.
    zelk::test::DecoderRig decoder(Format(), kFrames);
    for (const auto& p : parts) decoder.Decode(p);
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeEncoded)->Unit(benchmark::kMillisecond);

}  // namespace
