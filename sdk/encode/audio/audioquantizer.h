// The quantizer step of each band, chosen per transform from the energy in the bands by a simple
// masking rule, and the integer coefficients the steps give. The noise a step of q adds is about
// q² / 12 per coefficient; a band may carry noise up to a fraction of its own mean energy, and
// never needs less than a smaller fraction of the loudest band's, which masks the quiet ones.
#pragma once
#include <cstdint>

namespace zelk::enc {

struct AudioMasking {
  float noiseToBand;  // allowed noise per coefficient / the band's mean energy per coefficient
  float noiseToPeak;  // the same against the loudest band's mean energy
};

// Quality 1 … 100: from about 3.5 dB to 53 dB of signal over noise in every band.
AudioMasking AudioMaskingFor(uint32_t quality);

// The quantizer index of each band (bandCount of them; band b covers the coefficients from
// 2 × bandEdges[b], but not below 2, up to 2 × bandEdges[b + 1]) for the coefficients
// c[0 … n−1] of one transform, and the integer coefficients values[2 … n−1] that decode to the
// nearest multiples of the steps. Every magnitude stays below 32768, what the run widths hold.
void AudioQuantizeTransform(const float* c, uint32_t n, const uint32_t* bandEdges,
                            uint32_t bandCount, const AudioMasking& masking, uint8_t* indices,
                            int32_t* values);

}  // namespace zelk::enc
