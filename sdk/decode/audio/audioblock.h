// Decoding one block of an audio track packet: per transform two 29-bit float coefficients,
// one quantizer index per band and run-length coded integer coefficients, then the inverse
// transform, the conversion to 16-bit PCM and the crossfade with the previous block's tail.
#pragma once
#include <cstdint>

#include "sdk/decode/audio/audiobitreader.h"
#include "sdk/decode/audio/audiodecoder.h"

namespace zelk {

// Value of a 29-bit float field: bits 0-4 exponent e, 5-27 mantissa m, 28 sign; m × 2^(e − 23).
// Exponents 24 to 31 have no scale in the format and decode as 0.0, so damaged fields are quiet.
float AudioFloat29(uint32_t field);

// Reads one transform's coefficients into out[0 … n−1]. 1 on success; 0 when the data ran out
// (out is then partly written); the reader is left where reading stopped in both cases.
int AudioReadChannel(float* out, uint32_t n, const uint32_t* bandEdges, uint32_t bandCount,
                     AudioBitReader& reader, const uint8_t* end);

// Decodes the block at data (never reading at or beyond end) into dest (blockBytes of PCM),
// with work (transformLength × transformsPerBlock floats, may be dest itself) for the
// coefficients; shift 0 skips the crossfade. Returns the bytes consumed, a multiple of 4. The
// block's last overlapBytes become the decoder's held-back tail.
uint32_t AudioDecodeBlock(AudioDecoder& decoder, const uint8_t* data, const uint8_t* end,
                          float* work, int16_t* dest, uint32_t shift);

}  // namespace zelk
