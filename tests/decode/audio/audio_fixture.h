// Small fixtures of the audio tests: a decoder in its own memory, blocks written field by field
// with the audio bit writer, and a ring that the test drains the way the sound pump does.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audioring.h"
#include "sdk/encode/audio/audiobitwriter.h"

namespace zelk::audiotest {

struct TestDecoder {
  std::vector<float> memory;  // 16-byte aligned enough for the decoder and its tables
  AudioDecoder* decoder;
};

inline TestDecoder MakeDecoder(uint32_t rate, uint32_t channels, uint32_t variant) {
  TestDecoder t{std::vector<float>(AudioDecoderSize(rate, channels, variant) / 4), nullptr};
  t.decoder = AudioDecoderInit(rate, t.memory.data(), channels, variant);
  return t;
}

// One transform: the two float coefficients, every band's quantizer index, then the integer
// coefficients 2 … n−1 (values: n entries or empty for all zero) in runs of 8.
inline void PutTransform(AudioBitWriter& w, const AudioDecoder& d, float c0, float c1,
                         const std::vector<int32_t>& values = {}, uint32_t quantizer = 0) {
  w.Put(AudioFloat29FieldFor(c0), 29);
  w.Put(AudioFloat29FieldFor(c1), 29);
  for (uint32_t b = 0; b < d.bandCount; ++b) w.Put(quantizer, 8);
  const std::vector<int32_t> zeros(d.transformLength, 0);
  PutAudioRunsOfEight(w, values.empty() ? zeros.data() : values.data(), d.transformLength);
}

inline bool IsDct(const AudioDecoder& d) {
  return (d.variantFlags & kAudioVariantDct) != 0;
}

// The coefficient c0 that makes a transform decode to the constant PCM value `pcm`.
inline float DcFor(const AudioDecoder& d, float pcm) {
  // Real DFT: x = c0 / 2; DCT: x = c0; PCM = x × outputScale.
  return pcm / d.outputScale * (IsDct(d) ? 1.0f : 2.0f);
}

// A block whose every channel is constant: values[t] for transform t.
inline void PutDcBlock(AudioBitWriter& w, const AudioDecoder& d, std::vector<float> pcm) {
  if (IsDct(d)) w.Put(0, 2);
  for (uint32_t t = 0; t < d.transformsPerBlock; ++t) PutTransform(w, d, DcFor(d, pcm[t]), 0.0f);
  w.AlignToWord();
}

// A track packet: the PCM byte count, then the blocks the callback writes.
template <class Blocks>
std::vector<uint8_t> MakePacket(uint32_t decodedBytes, Blocks blocks) {
  AudioBitWriter w;
  w.Put(decodedBytes, 32);
  blocks(w);
  w.AlignToWord();
  return w.Bytes();
}

struct TestRing {
  std::vector<float> storage;
  AudioRing ring;

  TestRing(AudioDecoder* decoder, uint32_t ringBytes) : storage((ringBytes + kAudioRingGap) / 4) {
    auto* start = reinterpret_cast<uint8_t*>(storage.data());
    const uint32_t size = ringBytes + kAudioRingGap;
    ring = {start, size, start, start + size, decoder, start};
  }
  // Both positions at offset: an empty ring whose next write lands there.
  void EmptyAt(uint32_t offset) { ring.writePos = ring.readPos = ring.bufferStart + offset; }
  uint32_t Used() const {
    return AudioRingBytesInUse(ring.writePos, ring.readPos, ring.bufferSize);
  }
  // Takes everything in the ring as 16-bit samples, the way the pump moves readPos.
  std::vector<int16_t> Drain() {
    const uint32_t used = Used();
    if (used == 0) return {};
    std::vector<uint8_t> bytes(used);
    uint8_t* read = AudioRingLoad(ring.readPos);
    if (read == ring.bufferEnd) read = ring.bufferStart;
    const uint32_t first = std::min(used, uint32_t(ring.bufferEnd - read));
    std::memcpy(bytes.data(), read, first);
    std::memcpy(bytes.data() + first, ring.bufferStart, used - first);
    read = first == used ? read + used : ring.bufferStart + (used - first);
    AudioRingPublish(ring.readPos, read);
    std::vector<int16_t> samples(used / 2);
    std::memcpy(samples.data(), bytes.data(), used);
    return samples;
  }
};

}  // namespace zelk::audiotest
