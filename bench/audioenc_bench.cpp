// Audio encoding speed: ten seconds of 44.1 kHz stereo sound (a chord with a melody over it and
// a little noise, made here) in both transform variants at several qualities, as a multiple of
// real time on one core (counter "realtime"), with the data rate ("kbit/s") and the
// signal-to-noise ratio ("snr_db") of what it gives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "sdk/encode/audio/audioencoder.h"

namespace {

using namespace zelk::enc;

// Synthesises one fixed piece of sound, then encodes it from start to end in each benchmark
// iteration. The samples are made once and shared by the runs, and a small in-memory source hands
// them to the encoder as it asks for them. Source and encoder both carry a position through the
// sound, so each iteration needs a new pair.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kSeconds = 10;

std::vector<int16_t> MakeSound() {
  std::vector<int16_t> s(size_t(kRate) * kSeconds * kChannels);
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0.0, 150.0);
  const double pi = std::acos(-1.0);
  const double chord[] = {130.81, 164.81, 196.0};
  const double melody[] = {523.25, 587.33, 659.25, 698.46, 783.99, 880.0, 987.77, 1046.5};
  for (size_t i = 0; i < s.size() / kChannels; ++i) {
    const double t = double(i) / kRate;
    // Notes last a quarter of a second and the melody repeats every two seconds. At t = 2.3, t * 4
    // is 9.2, so note is 9 % 8 = 1 and inNote is 0.2, where the decay leaves 6000 * exp(-0.6),
    // about 3300.
    const size_t note = size_t(t * 4) % 8;
    const double inNote = t * 4 - std::floor(t * 4);
    double left = 0, right = 0;
    for (double f : chord) left += 2500 * std::sin(2 * pi * f * t);
    const double lead = 6000 * std::exp(-3 * inNote) * std::sin(2 * pi * melody[note] * t);
    // Must come before the next line: here left still holds the chord alone.
    right = left * 0.8 + lead;
    left += lead * 0.6;
    // Clamped first, because converting a double outside the range of int16_t is undefined.
    s[2 * i] = int16_t(std::clamp(left + noise(rng), -32768.0, 32767.0));
    s[2 * i + 1] = int16_t(std::clamp(right + noise(rng), -32768.0, 32767.0));
  }
  return s;
}

const std::vector<int16_t>& Sound() {
  static const std::vector<int16_t> sound = MakeSound();
  return sound;
}

class MemorySource : public PcmSource {
 public:
  // Keeps a reference, so the vector must outlive the source; Sound() returns a static one.
  explicit MemorySource(const std::vector<int16_t>& s) : s_(s) {}
  size_t Read(int16_t* out, size_t frames) override {
    // at_ counts samples, not frames, hence the division. At the end n is 0, which reports that no
    // sound is left.
    const size_t n = std::min(frames, (s_.size() - at_) / kChannels);
    std::copy_n(s_.begin() + ptrdiff_t(at_), n * kChannels, out);
    at_ += n * kChannels;
    return n;
  }

 private:
  const std::vector<int16_t>& s_;
  size_t at_ = 0;
};

void BM_AudioEncode(benchmark::State& state) {
  const auto variant = state.range(0) ? AudioVariant::Dct : AudioVariant::Rdft;
  const auto quality = uint32_t(state.range(1));
  const std::vector<int16_t>& sound = Sound();
  size_t bytes = 0;
  double snr = 0;
  for (auto _ : state) {
    MemorySource source(sound);
    AudioEncoder encoder({kRate, kChannels, 16, variant, quality, 25, 1}, source);
    // Reset per iteration, so the data rate below describes a single encode and needs no division
    // by the iteration count.
    bytes = 0;
    while (!encoder.SourceDone()) bytes += encoder.NextPacket().size();
    snr = encoder.SignalToNoiseDb();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["kbit/s"] = double(bytes) * 8 / 1000 / kSeconds;
  state.counters["snr_db"] = snr;
}
BENCHMARK(BM_AudioEncode)
    ->ArgNames({"dct", "quality"})
    ->ArgsProduct({{0, 1}, {30, kAudioQualityDefault, 100}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
