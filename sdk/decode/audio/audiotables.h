// The constant tables of the audio bitstream.
#pragma once
#include <cstdint>

namespace zelk {

// Scale of a 29-bit float field by its exponent e: 2^(e - 23). Exponents 24 to 31 have no entry.
inline constexpr uint32_t kAudioExponentCount = 24;
inline constexpr float AudioExponentTable[kAudioExponentCount] = {
    0x1p-23f, 0x1p-22f, 0x1p-21f, 0x1p-20f, 0x1p-19f, 0x1p-18f, 0x1p-17f, 0x1p-16f,
    0x1p-15f, 0x1p-14f, 0x1p-13f, 0x1p-12f, 0x1p-11f, 0x1p-10f, 0x1p-9f,  0x1p-8f,
    0x1p-7f,  0x1p-6f,  0x1p-5f,  0x1p-4f,  0x1p-3f,  0x1p-2f,  0x1p-1f,  1.0f};

// Quantizer step of index i: 10^(0.0664 i) computed in double precision, stored as float.
inline constexpr uint32_t kAudioQuantizerCount = 96;
inline constexpr float AudioQuantizerTable[kAudioQuantizerCount] = {
    1.0f,        1.16519868f, 1.35768807f, 1.58197641f, 1.84331691f, 2.14783049f, 2.50264931f,
    2.91608381f, 3.39781713f, 3.95913219f, 4.61317587f, 5.37526655f, 6.26325369f, 7.29793501f,
    8.50354481f, 9.90831947f, 11.5451612f, 13.4524069f, 15.6747274f, 18.2641716f, 21.2813911f,
    24.7970486f, 28.8934898f, 33.6666565f, 39.2283478f, 45.7088203f, 53.2598572f, 62.0583191f,
    72.3102722f, 84.2558365f, 98.1747971f, 114.393143f, 133.290741f, 155.310211f, 180.967255f,
    210.862808f, 245.697083f, 286.285919f, 333.579987f, 388.686981f, 452.897583f, 527.715698f,
    614.893616f, 716.473267f, 834.83374f,  972.747253f, 1133.44385f, 1320.68726f, 1538.86316f,
    1793.08142f, 2089.29614f, 2434.44507f, 2836.6123f,  3305.21729f, 3851.23486f, 4487.4541f,
    5228.77539f, 6092.5625f,  7099.04639f, 8271.7998f,  9638.29004f, 11230.5234f, 13085.792f,
    15247.5479f, 17766.4238f, 20701.4141f, 24121.2598f, 28106.0625f, 32749.1484f, 38159.2656f,
    44463.125f,  51808.3789f, 60367.0547f, 70339.6172f, 81959.6328f, 95499.2578f, 111275.617f,
    129658.203f, 151077.578f, 176035.391f, 205116.219f, 239001.156f, 278483.844f, 324489.031f,
    378094.188f, 440554.875f, 513333.969f, 598136.062f, 696947.375f, 812082.188f, 946237.188f,
    1102554.38f, 1284694.88f, 1496924.88f, 1744214.88f, 2032357.0f};

// Run lengths of the 4-bit run code, in units of 8 coefficients.
inline constexpr uint8_t AudioRunLengths[16] = {2,  3,  4,  5,  6,  8,  9,  10,
                                                11, 12, 13, 14, 15, 16, 32, 64};

// Band start frequencies in Hz, from which the decoder places its band edges.
inline constexpr uint32_t kAudioBandFrequencyCount = 25;
inline constexpr uint32_t AudioBandFrequencies[kAudioBandFrequencyCount] = {
    0,    100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480, 1720,
    2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500};

}  // namespace zelk
