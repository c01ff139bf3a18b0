/*
 * Encodes one block: each transform's samples are scaled, transformed, quantized and written in
 * the order floats, band indices, runs. The work buffers are reused between transforms and calls,
 * so one encoder must not run two blocks at once.
 */
#include "sdk/encode/audio/audioblockencoder.h"

#include "sdk/encode/audio/audioforward.h"

namespace zelk::enc {

namespace {

constexpr uint32_t kFloatFieldBits = 29;
constexpr uint32_t kIndexBits = 8;
constexpr uint32_t kUnusedDctBits = 2;

}  // namespace

AudioBlockEncoder::AudioBlockEncoder(const AudioDecoder& geometry, const AudioMasking& masking)
    : geometry_(geometry),
      masking_(masking),
      coefficients_(geometry.transformLength),
      values_(geometry.transformLength) {}

void AudioBlockEncoder::Encode(const float* samples, AudioBitWriter& writer) {
  const AudioDecoder& d = geometry_;
  const bool dct = (d.variantFlags & kAudioVariantDct) != 0;
  const uint32_t n = d.transformLength;
  const uint32_t transforms = d.transformsPerBlock;
  // The decoder scales the transform's output by outputScale on the way to PCM.
  const float toTransform = 1.0f / d.outputScale;
  if (dct) writer.Put(0, kUnusedDctBits);
  for (uint32_t t = 0; t < transforms; ++t) {
    float* a = coefficients_.data();
    // Samples are interleaved: with 2 transforms, transform 1 reads samples 1, 3, 5 and so on.
    for (uint32_t k = 0; k < n; ++k) a[k] = samples[k * transforms + t] * toTransform;
    if (dct)
      AudioForwardDct(a, n, d.transformTable, d.tableLength);
    else
      AudioForwardRdft(a, n, d.transformTable, d.tableLength);

    // The first two coefficients go out as floats before quantizing, apart from the band indices
    // and the runs.
    writer.Put(AudioFloat29FieldFor(a[0]), kFloatFieldBits);
    writer.Put(AudioFloat29FieldFor(a[1]), kFloatFieldBits);
    AudioQuantizeTransform(a, n, d.bandEdges, d.bandCount, masking_, indices_, values_.data());
    for (uint32_t b = 0; b < d.bandCount; ++b) writer.Put(indices_[b], kIndexBits);
    runs_.Put(writer, values_.data(), n);
  }
  // Done once per block, after the last transform, so the transforms inside a block follow each
  // other without padding.
  writer.AlignToWord();
}

}  // namespace zelk::enc
