#include "sdk/encode/audio/audioencoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audiopacket.h"
#include "sdk/decode/audio/audioring.h"
#include "sdk/encode/audio/audioblockencoder.h"
#include "sdk/encode/audio/audioframesplit.h"
#include "sdk/encode/audio/audiotrackformat.h"

namespace zelk::enc {

namespace {

// Memory for the decoder record and the ring, aligned as they want it.
struct alignas(32) AlignedChunk {
  unsigned char bytes[32];
};
using AlignedBuffer = std::vector<AlignedChunk>;

AlignedBuffer MakeAligned(size_t bytes) {
  return AlignedBuffer((bytes + sizeof(AlignedChunk) - 1) / sizeof(AlignedChunk));
}

void Check(bool ok, const std::string& message) {
  if (!ok) throw std::invalid_argument(message);
}

const AudioEncoderConfig& Validated(const AudioEncoderConfig& c) {
  Check(c.sampleRate >= 1 && c.sampleRate <= kAudioMaxSampleRate,
        "audio sample rate " + std::to_string(c.sampleRate) + " Hz is outside 1 to 65535 Hz");
  Check(c.channels == 1 || c.channels == 2,
        "audio with " + std::to_string(c.channels) + " channels: only mono and stereo");
  Check(c.bitsPerSample == 8 || c.bitsPerSample == 16,
        "audio with " + std::to_string(c.bitsPerSample) + "-bit samples: only 8 and 16 bits");
  Check(c.quality >= kAudioQualityMin && c.quality <= kAudioQualityMax,
        "audio quality " + std::to_string(c.quality) + " is outside 1 to 100");
  Check(c.frameRate != 0 && c.frameRateDiv != 0, "frame rate " + std::to_string(c.frameRate) + "/" +
                                                     std::to_string(c.frameRateDiv) +
                                                     " cannot carry sound");
  return c;
}

}  // namespace

struct AudioEncoder::State {
  State(const AudioEncoderConfig& c, PcmSource& s);
  void Fill(size_t frames);
  void BuildBlock(size_t start, uint32_t emitted);
  void Reconstruct(uint32_t samples);
  void Advance(uint32_t samples);

  AudioEncoderConfig config;
  PcmSource& source;
  AlignedBuffer decoderMemory;
  AudioDecoder* decoder;  // the track's geometry, and the decoder of every packet written
  uint32_t blockSamples;  // interleaved samples of one block
  uint32_t newSamples;    // of them, what one block adds to the sound
  AudioFrameSplit split;
  AudioBlockEncoder blocks;
  TrackBuffer track;

  // The source around the packet being made: blockSamples of history (silence before the
  // start), then the packet's sound and a block's worth of what follows it. Samples past the end
  // of the source are silence.
  std::vector<int16_t> input;
  size_t loaded = 0;  // source samples after the history
  size_t valid = 0;   // samples after the history that hold sound or silence
  bool sourceEnded = false;
  uint64_t sourceSamples = 0;  // read from the source so far
  uint64_t packedSamples = 0;  // given out in packets so far

  std::vector<float> block;
  AudioBitWriter writer;
  std::vector<uint8_t> packet;
  AlignedBuffer ringMemory;
  AudioRing ring{};
  double signalEnergy = 0.0, noiseEnergy = 0.0;
};

AudioEncoder::State::State(const AudioEncoderConfig& c, PcmSource& s)
    : config(Validated(c)),
      source(s),
      decoderMemory(
          MakeAligned(AudioDecoderSize(c.sampleRate, c.channels, VariantFlags(c.variant)))),
      decoder(AudioDecoderInit(c.sampleRate, decoderMemory.data(), c.channels,
                               VariantFlags(c.variant))),
      blockSamples(decoder->blockBytes / 2),
      newSamples((decoder->blockBytes - decoder->overlapBytes) / 2),
      split(c.sampleRate, c.channels, c.frameRate, c.frameRateDiv),
      blocks(*decoder, AudioMaskingFor(c.quality)),
      track(TrackBufferFor(c, split.MaxFrameSamples())),
      input(blockSamples + size_t(split.MaxFrameSamples()) * c.channels + blockSamples),
      block(blockSamples) {
  const size_t largestPacketBytes = size_t(split.MaxFrameSamples()) * config.channels * 2;
  // The packet: its byte count, then at most one block per newSamples and one more for the
  // remainder, each under the cost of a block of 15-bit coefficients with a header per run.
  const size_t blocksPerPacket = largestPacketBytes / 2 / newSamples + 1;
  const size_t wordsPerBlock = (decoder->transformLength * 16 + 512 * 9) / 32 + 64;
  writer.Reserve(1 + blocksPerPacket * wordsPerBlock * decoder->transformsPerBlock);
  packet.reserve(writer.Words().capacity() * 4);
  // Room for the largest packet's sound and the float work of a block behind it, so that every
  // packet decodes in one piece from the ring's start.
  const size_t ringBytes = (largestPacketBytes + 15) / 16 * 16 + 2 * size_t(decoder->blockBytes);
  const auto ringSize = uint32_t(ringBytes + kAudioRingGap);
  ringMemory = MakeAligned(ringSize);
  auto* start = reinterpret_cast<uint8_t*>(ringMemory.data());
  ring = {start, ringSize, start, start + ringSize, decoder, start};
}

void AudioEncoder::State::Fill(size_t samples) {
  int16_t* after = input.data() + blockSamples;
  while (loaded < samples && !sourceEnded) {
    const size_t frames = source.Read(after + loaded, (samples - loaded) / config.channels);
    if (frames == 0) sourceEnded = true;
    loaded += frames * config.channels;
    sourceSamples += frames * config.channels;
  }
  if (valid < samples) {
    std::fill(after + std::max(valid, loaded), after + samples, int16_t(0));
    valid = samples;
  }
}

// The block that starts `start` samples after the history and gives `emitted` of them to the
// sound. Its first emitted samples are the source's; its held-back tail, which the next block
// fades from, must be the source right after them. When the block gives less than a full block's
// share the two parts do not meet, and the unused samples between them bridge the gap with a
// fade between the two time-shifted copies of the source, which keeps the block smooth and cheap.
void AudioEncoder::State::BuildBlock(size_t start, uint32_t emitted) {
  const int16_t* x = input.data() + blockSamples + start;
  const uint32_t gap = newSamples - emitted;
  for (uint32_t j = 0; j < emitted; ++j) block[j] = x[j];
  for (uint32_t j = emitted; j < newSamples; ++j) {
    const float t = float(j - emitted + 1) / float(gap + 1);
    block[j] = (1.0f - t) * float(x[j]) + t * float(x[ptrdiff_t(j) - ptrdiff_t(gap)]);
  }
  for (uint32_t j = newSamples; j < blockSamples; ++j) block[j] = x[ptrdiff_t(j) - ptrdiff_t(gap)];
}

// Decodes the packet just written with the track's own decoder, as a player will, and measures
// it against the source.
void AudioEncoder::State::Reconstruct(uint32_t samples) {
  ring.writePos = ring.readPos = ring.bufferStart;
  ZelkDecodeTrackPacket(ring, packet.data(), uint32_t(packet.size()), packet.data(),
                        packet.data() + packet.size());
  const auto* decoded = reinterpret_cast<const int16_t*>(ring.bufferStart);
  const int16_t* original = input.data() + blockSamples;
  // Only the source's own samples count, not the silence after its end.
  const uint64_t fromSource = std::min<uint64_t>(
      samples, sourceSamples > packedSamples ? sourceSamples - packedSamples : 0);
  for (uint64_t i = 0; i < fromSource; ++i) {
    const double want = original[i];
    const double error = want - decoded[i];
    signalEnergy += want * want;
    noiseEnergy += error * error;
  }
}

// Moves the window on past a packet's samples, keeping a block of history.
void AudioEncoder::State::Advance(uint32_t samples) {
  const size_t kept = blockSamples + valid - samples;
  std::memmove(input.data(), input.data() + samples, kept * sizeof(int16_t));
  loaded = loaded > samples ? loaded - samples : 0;
  valid -= samples;
  packedSamples += samples;
}

AudioEncoder::AudioEncoder(const AudioEncoderConfig& config, PcmSource& source)
    : state_(std::make_unique<State>(config, source)) {}

AudioEncoder::~AudioEncoder() = default;

std::span<const uint8_t> AudioEncoder::NextPacket() {
  State& s = *state_;
  const uint32_t samples = s.split.Next() * s.config.channels;
  s.packet.clear();
  if (samples == 0) return {};  // an empty packet: no sound in this frame
  s.Fill(samples + s.blockSamples);

  s.writer.Clear();
  s.writer.Put(samples * 2, 32);
  for (uint32_t done = 0; done < samples;) {
    const uint32_t emitted = std::min(s.newSamples, samples - done);
    s.BuildBlock(done, emitted);
    s.blocks.Encode(s.block.data(), s.writer);
    done += emitted;
  }
  for (uint32_t word : s.writer.Words())
    for (int i = 0; i < 4; ++i) s.packet.push_back(uint8_t(word >> (8 * i)));

  s.Reconstruct(samples);
  s.Advance(samples);
  return s.packet;
}

uint32_t AudioEncoder::FormatWord() const {
  return state_->track.formatWord;
}

uint32_t AudioEncoder::BufferHint() const {
  return state_->track.bufferHint;
}

uint32_t AudioEncoder::NextFrameSamples() const {
  return state_->split.Peek();
}

bool AudioEncoder::SourceDone() const {
  return state_->sourceEnded && state_->packedSamples >= state_->sourceSamples;
}

double AudioEncoder::SignalToNoiseDb() const {
  const State& s = *state_;
  if (s.noiseEnergy == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(s.signalEnergy / s.noiseEnergy);
}

}  // namespace zelk::enc
