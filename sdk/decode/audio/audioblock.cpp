#include "sdk/decode/audio/audioblock.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sdk/decode/audio/audiokernels.h"
#include "sdk/decode/audio/audiotables.h"
#include "sdk/decode/audio/audiotransform.h"

namespace zelk {

float AudioFloat29(uint32_t field) {
  const uint32_t exponent = field & 31;
  if (exponent >= kAudioExponentCount) return 0.0f;
  const float value = float((field >> 5) & 0x7FFFFF) * AudioExponentTable[exponent];
  return (field >> 28) & 1 ? -value : value;
}

int AudioReadChannel(float* out, uint32_t n, const uint32_t* bandEdges, uint32_t bandCount,
                     AudioBitReader& reader, const uint8_t* end) {
  AudioBitSource src(reader, end);
  auto fail = [&] {
    src.Store(reader);
    return 0;
  };
  uint32_t v;
  for (uint32_t c = 0; c < 2; ++c) {
    if (!src.Read(29, v)) return fail();
    out[c] = AudioFloat29(v);
  }
  float steps[kAudioBandFrequencyCount];
  for (uint32_t b = 0; b < bandCount; ++b) {
    if (!src.Read(8, v)) return fail();
    steps[b] = AudioQuantizerTable[std::min(v, kAudioQuantizerCount - 1)];
  }

  // Band tracking: position p uses the step of the last band that starts at or before p; bands
  // start at 2 × bandEdges[b] and the first edge is at least 1, so positions from 2 on are
  // covered and the step below it (0) is only seen when there are no bands.
  uint32_t k = 0;
  float step = 0.0f;
  uint32_t i = 2;
  while (i < n) {
    uint32_t length = 8;
    if (!src.Read(1, v)) return fail();
    if (v) {
      if (!src.Read(4, v)) return fail();
      length = AudioRunLengths[v] * 8u;
    }
    const uint32_t runEnd = std::min(i + length, n);
    uint32_t width;
    if (!src.Read(4, width)) return fail();
    if (width == 0) {
      std::fill(out + i, out + runEnd, 0.0f);
      while (runEnd > 2 * bandEdges[k]) step = steps[k++];
      i = runEnd;
      continue;
    }
    for (; i < runEnd; ++i) {
      if (i == 2 * bandEdges[k]) step = steps[k++];
      uint32_t negative;
      if (!src.ReadMagnitude(width, v, negative)) return fail();
      // Negation as a sign flip: the sign bits are random, a branch on them would mispredict.
      out[i] = std::bit_cast<float>(std::bit_cast<uint32_t>(float(v) * step) ^ negative << 31);
    }
  }
  src.Store(reader);
  return 1;
}

uint32_t AudioDecodeBlock(AudioDecoder& decoder, const uint8_t* data, const uint8_t* end,
                          float* work, int16_t* dest, uint32_t shift) {
  const bool dct = (decoder.variantFlags & kAudioVariantDct) != 0;
  AudioBitReader reader{0, 0, data};
  if (dct) {
    // A block with no word left computes nothing: its share of the packet is silence and the
    // held-back tail stays for the next block to fade from.
    if (end - data < 4) {
      std::memset(dest, 0, decoder.blockBytes);
      return 0;
    }
    // The first two bits of a DCT block are not used.
    const uint32_t word = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                          uint32_t(data[3]) << 24;
    reader = {word >> 2, 30, data + 4};
  }

  const uint32_t n = decoder.transformLength;
  const uint32_t transforms = decoder.transformsPerBlock;
  for (uint32_t t = 0; t < transforms; ++t) {
    float* out = work + size_t(t) * n;
    // Once the data runs out the reader stays exhausted: the remaining transforms are silent.
    if (!AudioReadChannel(out, n, decoder.bandEdges, decoder.bandCount, reader, end)) {
      std::fill(out, out + n, 0.0f);
      continue;
    }
    if (dct)
      AudioInverseDct(out, n, decoder.transformTable, decoder.tableLength);
    else
      AudioInverseRdft(out, n, decoder.transformTable, decoder.tableLength);
  }

  const AudioKernels& kernels = AudioActiveKernels();
  if (transforms == 1)
    kernels.toPcmMono(work, n, decoder.outputScale, dest);
  else
    kernels.toPcmStereo(work, work + n, n, decoder.outputScale, dest);
  if (shift != 0) kernels.crossfade(dest, decoder.overlapBuffer, decoder.overlapBytes, shift);
  const uint32_t tailSamples = decoder.overlapBytes / 2;
  std::memcpy(decoder.overlapBuffer, dest + (decoder.blockBytes / 2 - tailSamples),
              decoder.overlapBytes);
  return uint32_t(reader.next - data);
}

}  // namespace zelk
