// Encodes one block of a track packet: the forward transform of each channel (DCT variant) or of
// the interleaved samples (real DFT variant), the two float coefficients, the band quantizer
// indices and the run-coded integer coefficients, padded to the next 32-bit word.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/encode/audio/audiobitwriter.h"
#include "sdk/encode/audio/audioquantizer.h"
#include "sdk/encode/audio/audioruns.h"

namespace zelk::enc {

class AudioBlockEncoder {
 public:
  // `geometry` is a decoder set up for the track: its block length, transform, bands and table.
  AudioBlockEncoder(const AudioDecoder& geometry, const AudioMasking& masking);

  // samples: the block's blockBytes / 2 interleaved PCM values, as floats.
  void Encode(const float* samples, AudioBitWriter& writer);

 private:
  const AudioDecoder& geometry_;
  AudioMasking masking_;
  std::vector<float> coefficients_;  // one transform
  std::vector<int32_t> values_;
  uint8_t indices_[kAudioMaxBandEdges];
  AudioRunCoder runs_;
};

}  // namespace zelk::enc
