// Arbitrary bytes as the audio part of a frame packet with two playing tracks of a few formats,
// rings of several sizes and fill states, decoded twice (the second time with a held tail).
// Input: byte 0 the two tracks' formats, bytes 1 and 2 the rings' sizes and positions, then the
// frame packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audiopacket.h"

namespace {

struct Format {
  uint32_t rate, channels, variant;
};
constexpr Format kFormats[8] = {
    {44100, 2, 0}, {44100, 2, kAudioVariantDct}, {48000, 1, 0}, {22050, 1, kAudioVariantDct},
    {22050, 2, 0}, {11025, 2, kAudioVariantDct}, {8000, 1, 0},  {0, 1, 0},
};

struct Track {
  std::vector<float> decoderMemory;
  std::vector<float> ringMemory;
};

void CheckRing(const AudioRing& r) {
  if (r.writePos < r.bufferStart || r.writePos > r.bufferEnd) __builtin_trap();
  if (zelk::AudioRingBytesInUse(r.writePos, r.readPos, r.bufferSize) >
      r.bufferSize - zelk::kAudioRingGap)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Track tracks[2];
  AudioRing rings[2];
  for (int t = 0; t < 2; ++t) {
    const Format& f = kFormats[(data[0] >> (4 * t)) & 7];
    const uint32_t decoderBytes = zelk::AudioDecoderSize(f.rate, f.channels, f.variant);
    tracks[t].decoderMemory.resize(decoderBytes / 4);
    AudioDecoder* decoder =
        zelk::AudioDecoderInit(f.rate, tracks[t].decoderMemory.data(), f.channels, f.variant);
    const uint32_t ringBytes = (1 + ((data[1] >> (4 * t)) & 15)) * 2048;
    const uint32_t bufferSize = ringBytes + zelk::kAudioRingGap;
    tracks[t].ringMemory.resize(bufferSize / 4);
    auto* start = reinterpret_cast<uint8_t*>(tracks[t].ringMemory.data());
    // The writer at a 16-byte step, the reader some bytes in use behind it (never more than
    // the writer ever leaves).
    const uint32_t writeOffset = (data[2] & 15) * bufferSize / 16 & ~15u;
    const uint32_t used = ((data[2] >> 4) * (bufferSize - 16) / 15) & ~3u;
    uint8_t* write = start + writeOffset;
    uint8_t* read = start + (writeOffset + bufferSize - used) % bufferSize;
    rings[t] = {write, bufferSize, start, start + bufferSize, decoder, read};
  }
  const uint32_t playing[2] = {1, 0};
  const zelk::AudioTrackSet set{2, playing, 2, rings, sizeof(AudioRing)};

  // An exact-size copy, so that the sanitizer sees any read past the frame packet.
  const std::vector<uint8_t> frame(data + 3, data + size);
  const uint8_t* lo = frame.data();
  const uint8_t* hi = lo + frame.size();
  for (int pass = 0; pass < 2; ++pass) {
    zelk::ZelkDecodeAudioPackets(set, true, lo, lo, hi);
    for (const AudioRing& r : rings) CheckRing(r);
  }
  return 0;
}
