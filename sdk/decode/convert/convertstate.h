// The records that the conversion drivers, the format set-ups and the row kernels share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/decode/convert/pixelformat.h"
#include "sdk/decode/zelkformat.h"

namespace zelk {

struct ConvertCursor;

// Converts up to count pixels of the current row from picture column x; returns the pixels it
// left for a further call.
using RowKernel = uint32_t (*)(ConvertCursor* cursor, uint32_t count, uint32_t x);
// Moves the temporary-row pixels [tempStart, tempEnd) to out in the destination format; returns
// the address after the last byte written.
using RowEmitter = uint8_t* (*)(ConvertCursor* cursor, uint8_t* out, const uint8_t* tempStart,
                                const uint8_t* tempEnd);

// The marked runs of one change-map row, as pixel columns [start, end), each starting at a
// multiple of 16. A row with more runs than fit continues from block `resume`.
struct RunList {
  static constexpr uint32_t kMaxRuns = 128;
  uint32_t count;
  uint32_t resume;
  uint32_t start[kMaxRuns];
  uint32_t end[kMaxRuns];
};

// Converts every run of the list in the current row, from the cursor at the row's first column;
// the cursor does not move. Only for kernels that write straight into the destination.
using RunsKernel = void (*)(ConvertCursor* cursor, const RunList& runs);

inline constexpr uint32_t kUnlimitedChunk = 0xFFFFFFFFu;
inline constexpr uint32_t kTempRowBytes = 512;
inline constexpr uint32_t kGreyRowBytes = 256;

struct KernelState {
  RowKernel rowKernel;    // null: no set-up accepted the format
  RunsKernel runsKernel;  // null: changed runs go through rowKernel one by one
  RowEmitter emitter;
  RowEmitter widener;
  RowKernel baseKernel;
  RowEmitter savedEmitter;
  uint32_t bytesPerPixel;
  uint32_t tempRowShift;  // log2 of a temporary-row pixel's size
  uint32_t useTempRow;
  uint32_t destBytesPerSource;
};

struct ChannelLayout {
  uint32_t alphaPos, redPos, greenPos, bluePos;
  uint32_t alphaShift, redShift, greenShift, blueShift;
  // Derived for the scalar alpha kernels.
  int32_t alphaPlace;  // alphaPos - alphaShift
  uint32_t alphaMask;  // ((0xFF00FF >> alphaShift) & 0xFF00FF) << alphaPos
};

enum Channel : uint32_t { kRed = 0, kGreen = 1, kBlue = 2 };

// Per channel the word of the row being converted ([0]) and the word of the next row ([1]);
// lanes 0 and 2 serve even columns, 1 and 3 odd ones. The drivers exchange the words per row.
struct alignas(16) DitherBias {
  uint16_t words[3][2][4];
};

inline constexpr int kClampBase = 256;  // tables cover indices -256..511
inline constexpr int kClampSize = 768;

struct ScalarTables {
  bool mapsBuilt;
  uint8_t lumaMap[256];
  int8_t chromaMap[256];
  uint32_t maxShift;            // M: the largest scalar reduction shift of the RGB format
  uint32_t place[3];            // R, G, B: position - shift + M
  uint32_t clamp[kClampSize];   // clamp(k) >> M
  uint8_t cube[3][kClampSize];  // colour-cube byte tables, R, G, B
};

// How the vector variant computes its blocks: all forms give the same bytes.
enum class VectorForm : uint32_t { kPortable, kSse2, kAvx2, kAvx512 };

// Everything the kernel choice writes. One process-wide instance serves all conversions under
// the blit lock; tests may keep their own.
struct ConvertState {
  uint32_t features;  // processor feature word the set-ups test (bit 31 = known)
  VectorForm vectorForm;
  KernelState kernel;
  ChannelLayout layout;
  DitherBias dither;
  ScalarTables tables;
};

struct ConvertCursor {
  uint8_t* dest;
  const uint8_t* luma;
  const uint8_t* chromaV;
  const uint8_t* chromaU;
  const uint8_t* alpha;
  uint8_t* planeV;  // YV12 only
  uint8_t* planeU;
  uint8_t* planeVRow;
  uint8_t* planeURow;
  ptrdiff_t pitch;  // destination line step, doubled in the interlaced modes
  uint32_t row;
  uint32_t endRow;
  uint32_t chunk;
  ptrdiff_t destAdvance;
  ptrdiff_t lumaAdvance;
  ptrdiff_t alphaAdvance;
  ptrdiff_t chromaVAdvance[2];  // [row & 1]
  ptrdiff_t chromaUAdvance[2];
  ptrdiff_t planeAdvance[2];
  ptrdiff_t destPitch;
  ptrdiff_t lumaStride;
  ptrdiff_t alphaStride;
  ptrdiff_t chromaVStride;
  ptrdiff_t chromaUStride;
  uint8_t* destStart;
  // YV12: the V plane's bytes; chroma lines that fall outside it (the last chroma row of an
  // odd-height picture in some modes) are not written.
  uint8_t* planeVFirst;
  uint8_t* planeVEnd;
  ConvertState* state;
};

inline uint32_t ScalingModeOf(uint32_t flags) {
  return (flags & ConvertScaleMask) >> ConvertScaleShift;
}

}  // namespace zelk
