// Audio decoding speed: a 44.1 kHz stereo track in both transform variants, with the plain and
// the SSE2 kernels, as a multiple of real time on one core (counter "realtime"); and the complex
// FFT at each size against a straightforward radix-2 FFT as a sanity baseline.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/nuvcpu.h"
#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audiofft.h"
#include "sdk/decode/audio/audiokernels.h"
#include "sdk/decode/audio/audiopacket.h"
#include "sdk/decode/audio/audiotransformtables.h"
#include "sdk/encode/audio/audiobitwriter.h"

namespace {

using namespace zelk;

// Writes synthetic packets with the encoder's bit writer, times their decoding, then times two
// FFTs on equal input. The decoder comes first, because its own fields decide how many
// coefficients, bands and transforms a packet holds. Decoded sound goes into a ring that is
// emptied after each packet, so the same packets can be replayed for as long as the benchmark
// runs.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kPackets = 64;  // one block each, about 2.8 s of sound

// Coefficients shaped like music: large at low frequencies, falling towards zero at the top.
void PutMusicLikeTransform(AudioBitWriter& w, const AudioDecoder& d, std::mt19937& rng) {
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  std::uniform_int_distribution<uint32_t> quantizer(30, 60);
  const uint32_t n = d.transformLength;
  w.Put(AudioFloat29FieldFor(gauss(rng) * 2e5f), 29);
  w.Put(AudioFloat29FieldFor(gauss(rng) * 2e3f), 29);
  for (uint32_t b = 0; b < d.bandCount; ++b) w.Put(quantizer(rng), 8);
  std::vector<int32_t> values(n);
  // Entries 0 and 1 stay zero, because these two coefficients have already gone out as 29-bit
  // floats. The spread falls from 40 at the bottom to 40 * exp(-3), about 2, at i = n / 2 and to
  // about 0.1 near the top, where rounding leaves almost nothing but zeros.
  for (uint32_t i = 2; i < n; ++i) {
    const float scale = 40.0f * std::exp(-6.0f * float(i) / float(n));
    values[i] = int32_t(std::lround(gauss(rng) * scale));
  }
  PutAudioRunsOfEight(w, values.data(), n);
}

// The ring's pointers aim into the heap buffer of ringMemory. Moving a Track keeps that buffer; a
// copy would still point into the original's memory.
struct Track {
  std::vector<float> decoderMemory;
  AudioDecoder* decoder;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<float> ringMemory;
  AudioRing ring;
};

Track MakeTrack(uint32_t variant) {
  Track t;
  t.decoderMemory.resize(AudioDecoderSize(kRate, kChannels, variant) / 4);
  t.decoder = AudioDecoderInit(kRate, t.decoderMemory.data(), kChannels, variant);
  const AudioDecoder& d = *t.decoder;
  // Seeded by the variant alone, so its plain and SSE2 runs draw the same random numbers.
  std::mt19937 rng(variant + 1);
  for (uint32_t p = 0; p < kPackets; ++p) {
    AudioBitWriter w;
    w.Put(d.blockBytes - d.overlapBytes, 32);
    if (variant & kAudioVariantDct) w.Put(0, 2);
    for (uint32_t c = 0; c < d.transformsPerBlock; ++c) PutMusicLikeTransform(w, d, rng);
    w.AlignToWord();
    t.packets.push_back(w.Bytes());
  }
  const uint32_t ringBytes = 65536;
  const uint32_t bufferSize = ringBytes + zelk::kAudioRingGap;
  t.ringMemory.resize(bufferSize / 4);
  auto* start = reinterpret_cast<uint8_t*>(t.ringMemory.data());
  t.ring = {start, bufferSize, start, start + bufferSize, t.decoder, start};
  return t;
}

// range(0): transform variant; range(1): 1 for the SSE2 kernels.
void BM_DecodeTrack441Stereo(benchmark::State& state) {
  const uint32_t variant = uint32_t(state.range(0));
  // The mask is global, so it is set before the decoder is made, to cover setup as well as
  // decoding, and put back at the end for later benchmarks.
  const uint32_t previousMask = NuvSetCpuMask(state.range(1) ? ~0u : 0);
  Track t = MakeTrack(variant);
  size_t packetBytes = 0;
  for (const auto& p : t.packets) packetBytes += p.size();
  for (auto _ : state) {
    for (const auto& p : t.packets) {
      ZelkDecodeTrackPacket(t.ring, p.data(), uint32_t(p.size()), p.data(), p.data() + p.size());
      t.ring.readPos = t.ring.writePos;  // the pump takes everything
    }
  }
  const double pcmBytes = double(kPackets) * (t.decoder->blockBytes - t.decoder->overlapBytes);
  // Dividing by 176400 bytes per second (44100 frames of two 16-bit samples) gives seconds of
  // sound per iteration.
  state.counters["realtime"] = benchmark::Counter(pcmBytes / (kRate * kChannels * 2.0),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.counters["kbit/s"] =
      double(packetBytes) * 8 / 1000 / (pcmBytes / (kRate * kChannels * 2.0));
  state.SetLabel(std::string(variant ? "DCT" : "real DFT") +
                 (state.range(1) ? ", SSE2" : ", plain"));
  NuvSetCpuMask(previousMask);
}
BENCHMARK(BM_DecodeTrack441Stereo)
    ->ArgsProduct({{0, kAudioVariantDct}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Seeded by the size, so both FFTs get the same points for the same n.
std::vector<float> RandomPoints(uint32_t n) {
  std::mt19937 rng(n);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> a(n);
  for (float& x : a) x = dist(rng);
  return a;
}

// range(0): n floats (n/2 complex points).
void BM_ComplexFft(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  // Sizes up to kSharedTableLength use the shared table; a larger one gets its own, built before
  // timing starts. The FFT is passed a quarter of the table's length, which for small n is not n /
  // 4.
  const uint32_t length = std::max(n, kSharedTableLength);
  std::vector<float> own(TransformTableFloats(length));
  const float* table = AudioSharedTransformTable();
  if (length > kSharedTableLength) {
    BuildTransformTables(length, own.data());
    table = own.data();
  }
  std::vector<float> a = RandomPoints(n);
  for (auto _ : state) {
    ComplexFftMinus(n, a.data(), length / 4, table);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComplexFft)->RangeMultiplier(2)->Range(8, 4096);

// The baseline: iterative radix-2 decimation in time over interleaved points, one precomputed
// twiddle per butterfly, complex products written out (std::complex adds checks for infinities).
void Radix2Fft(float* a, uint32_t points, const float* twiddles) {
  // Bit-reversal reordering: j counts like i but carries from the top bit downwards. With 8
  // points, i = 1, 2, 3, 4 gives j = 4, 2, 6, 1. Swapping where i < j exchanges a pair once
  // instead of undoing it later. points must be a power of two.
  for (uint32_t i = 1, j = 0; i < points; ++i) {
    uint32_t bit = points >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) {
      std::swap(a[2 * i], a[2 * j]);
      std::swap(a[2 * i + 1], a[2 * j + 1]);
    }
  }
  for (uint32_t len = 2; len <= points; len <<= 1) {
    // Shorter stages stride through the one twiddle table: with 8 points and len 4, step is 2, so
    // k = 0 and 1 use twiddles 0 and 2.
    const uint32_t step = points / len;
    for (uint32_t i = 0; i < points; i += len) {
      for (uint32_t k = 0; k < len / 2; ++k) {
        float* x = a + 2 * (i + k);
        float* y = a + 2 * (i + k + len / 2);
        const float wr = twiddles[2 * k * step], wi = twiddles[2 * k * step + 1];
        const float tr = y[0] * wr - y[1] * wi, ti = y[0] * wi + y[1] * wr;
        // y is written first, while x still holds its old value.
        y[0] = x[0] - tr;
        y[1] = x[1] - ti;
        x[0] += tr;
        x[1] += ti;
      }
    }
  }
}

void BM_Radix2Fft(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  const uint32_t points = n / 2;
  std::vector<float> twiddles(points);
  for (uint32_t k = 0; k < points / 2; ++k) {
    twiddles[2 * k] = float(std::cos(2 * M_PI * k / points));
    twiddles[2 * k + 1] = float(-std::sin(2 * M_PI * k / points));
  }
  std::vector<float> a = RandomPoints(n);
  for (auto _ : state) {
    Radix2Fft(a.data(), points, twiddles.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Radix2Fft)->RangeMultiplier(2)->Range(8, 4096);

}  // namespace
