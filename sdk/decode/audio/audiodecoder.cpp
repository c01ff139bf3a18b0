/*
 * Sizes and builds an audio decoder inside one caller-provided block, laid out as record, overlap
 * buffer, then the decoder's own transform tables if it needs them. The size query and the builder
 * take their numbers from the same geometry function, so both must be given the same rate,
 * channels and flags. The finished record points into its own block, which therefore must not be
 * moved while the decoder is in use.
 */
#include "sdk/decode/audio/audiodecoder.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/nuvcpu.h"
#include "sdk/decode/audio/audiokernels.h"
#include "sdk/decode/audio/audiotables.h"
#include "sdk/decode/audio/audiotransformtables.h"

namespace zelk {

namespace {

constexpr uint32_t RoundUp16(uint32_t bytes) {
  return (bytes + 15) & ~15u;
}

struct Geometry {
  uint32_t frameLength;
  uint32_t transformLength;
  uint32_t bandRate;
  uint32_t blockBytes;
  uint32_t fixedBytes;  // the record and its overlap buffer
  uint32_t tableBytes;  // the decoder's own tables; 0 when it uses the shared one
};

// Stereo at 44100 Hz without the DCT flag gives frameLength 2048, transformLength 4096, bandRate
// 88200 and 8192 block bytes, 512 of them overlap. With the flag, transformLength stays 2048 and
// bandRate 44100.
Geometry GeometryFor(uint32_t rate, uint32_t channels, uint32_t variantFlags) {
  Geometry g{};
  g.frameLength = rate >= 44100 ? 2048 : rate >= 22050 ? 1024 : 512;
  // The real DFT covers the interleaved channels: the track is treated as mono at channels × rate.
  const bool dct = (variantFlags & kAudioVariantDct) != 0;
  g.transformLength = dct ? g.frameLength : g.frameLength * channels;
  g.bandRate = dct ? rate : rate * channels;
  g.blockBytes = 2 * g.frameLength * channels;
  // Rounded up so that tables placed after the overlap buffer start on a 16-byte boundary.
  g.fixedBytes = RoundUp16(uint32_t(sizeof(AudioDecoder)) + g.blockBytes / 16);
  g.tableBytes = g.transformLength > kSharedTableLength
                     ? RoundUp16(TransformTableFloats(g.transformLength) * uint32_t(sizeof(float)))
                     : 0;
  return g;
}

uint32_t OverlapShift(uint32_t overlapSamples) {
  switch (overlapSamples) {
    case 32:
      return 5;
    case 64:
      return 6;
    case 128:
      return 7;
    case 256:
      return 8;
    default:
      return 0;
  }
}

}  // namespace

uint32_t AudioDecoderSize(uint32_t rate, uint32_t channels, uint32_t variantFlags) {
  const Geometry g = GeometryFor(rate, channels, variantFlags);
  return g.fixedBytes + g.tableBytes;
}

AudioDecoder* AudioDecoderInit(uint32_t rate, void* memory, uint32_t channels,
                               uint32_t variantFlags) {
  NuvCpuFeatures();  // the processor is asked on the first set-up of the process
  const Geometry g = GeometryFor(rate, channels, variantFlags);
  auto* bytes = static_cast<uint8_t*>(memory);
  auto* d = new (memory) AudioDecoder{};
  // The overlap buffer starts silent.
  std::memset(bytes + sizeof(AudioDecoder), 0, g.fixedBytes - sizeof(AudioDecoder));
  d->overlapBuffer = reinterpret_cast<int16_t*>(bytes + sizeof(AudioDecoder));

  const uint32_t n = g.transformLength;
  if (n > kSharedTableLength) {
    auto* table = reinterpret_cast<float*>(bytes + g.fixedBytes);
    BuildTransformTables(n, table);
    d->transformTable = table;
    d->tableLength = n;
  } else {
    // Shorter transforms share this table too, so tableLength can exceed transformLength.
    d->transformTable = AudioSharedTransformTable();
    d->tableLength = kSharedTableLength;
  }

  d->decoderBytes = g.fixedBytes + g.tableBytes;
  d->blockBytes = g.blockBytes;
  d->overlapBytes = g.blockBytes / 16;
  d->variantFlags = variantFlags;
  d->transformsPerBlock = (variantFlags & kAudioVariantDct) ? channels : 1;
  d->transformLength = n;
  d->overlapShift = OverlapShift(d->overlapBytes / 2);
  d->outputScale = float(2.0L / std::sqrt((long double)n));

  const uint32_t half = n / 2;
  const uint32_t nyquist = (g.bandRate + 1) / 2;
  uint32_t bands = 0;
  while (bands < kAudioBandFrequencyCount && AudioBandFrequencies[bands] < nyquist) ++bands;
  d->bandCount = bands;
  for (uint32_t b = 0; b < bands; ++b) {
    // Scales a frequency to coefficient pairs: with half 1024 and nyquist 22050, 11025 Hz would
    // give 512. An edge of 0 becomes 1 because AudioReadChannel starts its band tracking at
    // position 2, which is pair 1.
    const uint32_t edge = AudioBandFrequencies[b] * half / nyquist;
    d->bandEdges[b] = edge == 0 ? 1 : edge;
  }
  // The closing edge is a sentinel: twice half is the transform length, which no run passes, so
  // AudioReadChannel never steps beyond the last band.
  d->bandEdges[bands] = half;

  d->firstBlock = 1;
  return d;
}

}  // namespace zelk
