#include "sdk/encode/audio/audioquantizer.h"

#include <algorithm>
#include <cmath>

#include "sdk/decode/audio/audiotables.h"

namespace zelk::enc {

namespace {

constexpr int32_t kLargestMagnitude = 32767;
constexpr float kPeakMaskingDb = 20.0f;  // how far below its own level a loud band masks others

// The largest index whose step is at most `step` (0 when even the first is larger).
uint32_t IndexAtMost(float step) {
  const float* table = AudioQuantizerTable;
  const float* above = std::upper_bound(table, table + kAudioQuantizerCount, step);
  return above == table ? 0 : uint32_t(above - table - 1);
}

// The smallest index whose step keeps `magnitude` within the largest integer coefficient.
uint32_t IndexHolding(float magnitude) {
  const float* table = AudioQuantizerTable;
  const float need = magnitude / (float(kLargestMagnitude) + 0.5f);
  const float* at = std::lower_bound(table, table + kAudioQuantizerCount, need);
  return at == table + kAudioQuantizerCount ? kAudioQuantizerCount - 1 : uint32_t(at - table);
}

}  // namespace

AudioMasking AudioMaskingFor(uint32_t quality) {
  const float snrDb = 3.0f + 0.5f * float(std::clamp(quality, 1u, 100u));
  return {std::pow(10.0f, -snrDb / 10.0f), std::pow(10.0f, -(snrDb + kPeakMaskingDb) / 10.0f)};
}

void AudioQuantizeTransform(const float* c, uint32_t n, const uint32_t* bandEdges,
                            uint32_t bandCount, const AudioMasking& masking, uint8_t* indices,
                            int32_t* values) {
  auto bandStart = [bandEdges](uint32_t b) { return std::max(2u, 2 * bandEdges[b]); };
  // Mean energy and largest magnitude per band. Every band holds at least one coefficient for
  // every rate and layout the decoder sets up.
  float meanEnergy[kAudioBandFrequencyCount];
  float largest[kAudioBandFrequencyCount];
  float loudest = 0.0f;
  for (uint32_t b = 0; b < bandCount; ++b) {
    const uint32_t start = bandStart(b), end = std::min(2 * bandEdges[b + 1], n);
    double energy = 0.0;
    float peak = 0.0f;
    for (uint32_t i = start; i < end; ++i) {
      energy += double(c[i]) * c[i];
      peak = std::max(peak, std::fabs(c[i]));
    }
    meanEnergy[b] = end > start ? float(energy / double(end - start)) : 0.0f;
    largest[b] = peak;
    loudest = std::max(loudest, meanEnergy[b]);
  }

  const float floorNoise = loudest * masking.noiseToPeak;
  for (uint32_t b = 0; b < bandCount; ++b) {
    const float noise = std::max(meanEnergy[b] * masking.noiseToBand, floorNoise);
    const uint32_t index =
        std::max(IndexAtMost(std::sqrt(12.0f * noise)), IndexHolding(largest[b]));
    indices[b] = uint8_t(index);
    const float step = AudioQuantizerTable[index];
    const uint32_t start = bandStart(b), end = std::min(2 * bandEdges[b + 1], n);
    for (uint32_t i = start; i < end; ++i) {
      const auto v = int32_t(std::lrint(c[i] / step));
      values[i] = std::clamp(v, -kLargestMagnitude, kLargestMagnitude);
    }
  }
}

}  // namespace zelk::enc
