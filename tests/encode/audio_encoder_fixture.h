// Fixtures of the audio encoder tests: sound made in the test, a source that hands it out, and
// the packets decoded by a decoder of their own, the way a player's open sets one up.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audiopacket.h"
#include "sdk/encode/audio/audioencoder.h"
#include "sdk/encode/audio/pcmsource.h"

namespace zelk::enc::audiotest {

// Hands out interleaved samples, at most `chunk` frames per read, as a file reader might.
class VectorSource : public PcmSource {
 public:
  VectorSource(std::vector<int16_t> samples, uint32_t channels, size_t chunk = 1000)
      : samples_(std::move(samples)), channels_(channels), chunk_(chunk) {}
  size_t Read(int16_t* out, size_t frames) override {
    const size_t left = (samples_.size() - at_) / channels_;
    const size_t n = std::min({frames, left, chunk_});
    std::copy_n(samples_.begin() + ptrdiff_t(at_), n * channels_, out);
    at_ += n * channels_;
    return n;
  }

 private:
  std::vector<int16_t> samples_;
  uint32_t channels_;
  size_t chunk_;
  size_t at_ = 0;
};

// A tone per channel (the right one a fifth above the left) at the given level.
inline std::vector<int16_t> Tone(uint32_t rate, uint32_t channels, size_t frames, double hz,
                                 double amplitude = 12000.0) {
  std::vector<int16_t> s(frames * channels);
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c)
      s[i * channels + c] = int16_t(
          std::lrint(amplitude * std::sin(2 * pi * hz * (1.0 + 0.5 * c) * double(i) / rate)));
  return s;
}

inline std::vector<int16_t> Noise(uint32_t channels, size_t frames, uint32_t seed,
                                  double amplitude = 8000.0) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> dist(0.0, amplitude);
  std::vector<int16_t> s(frames * channels);
  for (int16_t& v : s) v = int16_t(std::clamp(std::lrint(dist(rng)), -32768L, 32767L));
  return s;
}

inline double SnrDb(std::span<const int16_t> want, std::span<const int16_t> got) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    signal += double(want[i]) * want[i];
    noise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
  }
  return 10 * std::log10(signal / noise);
}

// A decoder and ring of the track, set up from the encoder's format word as the open does.
class TrackPlayer {
 public:
  explicit TrackPlayer(uint32_t formatWord)
      : rate_(formatWord & 0xFFFF), channels_(formatWord & (1u << 29) ? 2 : 1) {
    const uint32_t variant = (formatWord >> 28 & 1) && !(formatWord >> 31) ? kAudioVariantDct : 0;
    memory_.resize(AudioDecoderSize(rate_, channels_, variant) / 4 + 8);
    decoder_ = AudioDecoderInit(rate_, memory_.data(), channels_, variant);
    ringMemory_.resize(1 << 20);
  }
  // Decodes one packet (validating its shape) and returns the PCM it gave.
  std::vector<int16_t> Decode(std::span<const uint8_t> packet) {
    auto* start = reinterpret_cast<uint8_t*>(ringMemory_.data());
    const uint32_t size = uint32_t(ringMemory_.size() * 4);
    ring_ = {start, size, start, start + size, decoder_, start};
    if (!packet.empty())
      ZelkDecodeTrackPacket(ring_, packet.data(), uint32_t(packet.size()), packet.data(),
                            packet.data() + packet.size());
    const auto* pcm = reinterpret_cast<const int16_t*>(start);
    return {pcm, pcm + (ring_.writePos - start) / 2};
  }
  uint32_t channels() const { return channels_; }

 private:
  uint32_t rate_, channels_;
  std::vector<float> memory_;
  AudioDecoder* decoder_;
  std::vector<float> ringMemory_;
  AudioRing ring_{};
};

}  // namespace zelk::enc::audiotest
