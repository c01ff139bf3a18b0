// The per-track audio decoder record: block geometry, band layout and transform tables for one
// track's sample rate, channel count and transform variant. Built once in memory that the movie
// open provides (the overlap buffer and, for transforms above 2048 floats, the tables follow the
// record there) and never reallocated.
#pragma once
#include <cstdint>

inline constexpr uint32_t kAudioVariantDct = 1;  // variantFlags bit 0: one inverse DCT per channel
inline constexpr uint32_t kAudioMaxBandEdges = 26;

struct AudioDecoder {
  int16_t* overlapBuffer;       // the held-back tail of the last block (overlapBytes)
  const float* transformTable;  // the shared table when N ≤ 2048, else the decoder's own
  uint32_t transformLength;     // N, floats per transform
  float outputScale;            // 2 / √N
  uint32_t blockBytes;          // PCM bytes per block: 2 × frameLength × channels
  uint32_t overlapBytes;        // blockBytes / 16
  uint32_t overlapShift;        // log2 of the overlap in samples (5 … 8); 0 for any other size
  uint32_t transformsPerBlock;  // DCT: the channel count; real DFT: 1
  uint32_t firstBlock;          // 1 until the first block is decoded (it has nothing to fade from)
  uint32_t bandCount;           // quantizer bands
  uint32_t tableLength;         // L: 2048 when N ≤ 2048, else N
  uint32_t variantFlags;
  uint32_t decoderBytes;                   // this record with its overlap buffer and tables
  uint32_t bandEdges[kAudioMaxBandEdges];  // bandCount + 1 used, in coefficient pairs
};

namespace zelk {

// Bytes that AudioDecoderInit needs for a track (rate in Hz, 1 or 2 channels); a multiple of 16.
uint32_t AudioDecoderSize(uint32_t rate, uint32_t channels, uint32_t variantFlags);

// Builds the decoder at `memory` (16-byte aligned, AudioDecoderSize bytes). The first call in
// the process also has the platform ask the processor for its features.
AudioDecoder* AudioDecoderInit(uint32_t rate, void* memory, uint32_t channels,
                               uint32_t variantFlags);

}  // namespace zelk
