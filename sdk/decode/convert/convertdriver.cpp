#include "sdk/decode/convert/convertdriver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zelk {
namespace {

struct RowBuffers {
  alignas(16) uint8_t temp[kTempRowBytes];
  uint8_t grey[kGreyRowBytes];
};

struct Run {
  ConvertCursor c;
  uint32_t width;
  const uint8_t* grey;  // the grey row when chroma is not read, else null
  bool planar;
  uint32_t sourceRowsPerRow;
};

// The YV12 chroma planes follow the luma area inside the buffer; a bottom-up buffer stores them
// bottom-up too, so both start at their last row in memory.
void PlaceChromaPlanes(ConvertCursor& c, const ConvertJob& job) {
  const ptrdiff_t lumaPitch = std::abs(ptrdiff_t(job.destPitch));
  const ptrdiff_t chromaPitch = lumaPitch / 2;
  const ptrdiff_t rows = job.destHeight / 2;
  uint8_t* const base = job.bufferLow + lumaPitch * ptrdiff_t(job.destHeight);
  const ptrdiff_t top = job.destPitch < 0 && rows ? (rows - 1) * chromaPitch : 0;
  c.planeV = base + top;
  c.planeU = base + rows * chromaPitch + top;
  c.planeVFirst = base;
  c.planeVEnd = base + rows * chromaPitch;
  c.planeAdvance[0] = c.pitch / 2;
  c.planeAdvance[1] = 0;
}

void SetUpCursor(Run& run, ConvertState& s, const ConvertJob& job, RowBuffers& rows) {
  const KernelState& k = s.kernel;
  const uint32_t mode = ScalingModeOf(job.flags);
  const PlaneBuffer* planes = job.planes->planes;
  ConvertCursor& c = run.c;
  c = ConvertCursor{};
  c.state = &s;
  run.width = job.width;
  run.planar = (job.flags & ConvertFormatMask) == YV12;
  run.grey = (job.flags & ConvertGrey) ? rows.grey : nullptr;
  run.sourceRowsPerRow = mode == 6 ? 2 : 1;

  c.destPitch = c.pitch = job.destPitch;
  c.lumaStride = c.alphaStride = planes[kPlaneLuma].pitch;
  const PlaneBuffer* v = &planes[kPlaneChroma1];
  const PlaneBuffer* u = &planes[kPlaneChroma2];
  if (job.flags & ConvertSwapChroma) std::swap(v, u);
  c.chromaVStride = run.grey ? 0 : v->pitch;
  c.chromaUStride = run.grey ? 0 : u->pitch;

  // An odd height in mode 6 still converts its last even row.
  uint32_t h = job.height;
  if (mode == 6) {
    h = (h + 1) / 2;
    c.pitch *= 2;
    c.lumaStride *= 2;
    c.alphaStride *= 2;
    c.chromaVStride *= 2;
    c.chromaUStride *= 2;
  } else if (ScaleSpreadsLines(mode)) {
    c.pitch *= 2;
  }
  c.row = 0;
  c.endRow = h;

  const uint8_t* lumaIn = planes[kPlaneLuma].pixels;
  const uint8_t* alphaIn = planes[kPlaneAlpha].pixels;
  if (job.flags & ConvertShowAlpha) std::swap(lumaIn, alphaIn);
  c.luma = lumaIn;
  // Without an alpha plane the alpha pointer just follows luma; no kernel reads it then.
  c.alpha = alphaIn ? alphaIn : lumaIn;
  c.chromaV = run.grey ? run.grey : v->pixels;
  c.chromaU = run.grey ? run.grey : u->pixels;

  const ptrdiff_t w = job.width;
  c.destAdvance = c.pitch - ptrdiff_t(k.destBytesPerSource) * w;
  c.lumaAdvance = c.lumaStride - w;
  c.alphaAdvance = c.alphaStride - w;
  const ptrdiff_t used = (w + 1) / 2;
  c.chromaVAdvance[0] = c.chromaUAdvance[0] = -used;
  c.chromaVAdvance[1] = c.chromaVStride - used;
  c.chromaUAdvance[1] = c.chromaUStride - used;
  c.dest = c.destStart = job.dest;
  if (run.planar) PlaceChromaPlanes(c, job);
  if (ScaleRepeatsLines(mode)) {
    c.destAdvance += c.pitch;
    if (run.planar) c.planeAdvance[0] += c.destPitch / 2;
  }

  c.chunk = k.useTempRow ? kTempRowBytes >> k.tempRowShift : kUnlimitedChunk;
  if (run.grey) {
    c.chunk = std::min({c.chunk, kGreyRowBytes, job.width});
    std::memset(rows.grey, 128, kGreyRowBytes);
  }
}

void SwapDither(DitherBias& d) {
  for (auto& channel : d.words) std::swap(channel[0], channel[1]);
}

// count pixels from column x, in chunks, through the temporary row when the format needs one.
void ConvertStretch(Run& run, const KernelState& k, uint32_t x, uint32_t count, uint8_t* temp) {
  ConvertCursor& c = run.c;
  uint8_t* real = c.dest;
  if (k.useTempRow) c.dest = temp;
  while (count) {
    if (run.grey) c.chromaV = c.chromaU = run.grey;
    const uint32_t n = std::min(c.chunk, count);
    const uint32_t done = n - k.rowKernel(&c, n, x);
    x += done;
    count -= done;
    if (k.useTempRow) {
      real = k.emitter(&c, real, temp, c.dest);
      c.dest = temp;
    }
  }
  if (k.useTempRow) c.dest = real;
}

// Steps over len unconverted pixels from an even column so that the next stretch starts where
// a full conversion would have it.
void SkipStretch(Run& run, const KernelState& k, uint32_t len) {
  ConvertCursor& c = run.c;
  c.dest += ptrdiff_t(len) * k.destBytesPerSource;
  c.luma += len;
  c.alpha += len;
  const uint32_t covered = (len + 1) / 2;
  if (!run.grey) {
    c.chromaV += covered;
    c.chromaU += covered;
  }
  if (run.planar) {
    c.planeV += ptrdiff_t(covered) * k.destBytesPerSource;
    c.planeU += ptrdiff_t(covered) * k.destBytesPerSource;
  }
}

// The first block from i (i < n) that is marked (or, with marked false, unmarked); n if none.
// Eight map bytes at a time, since most of a frame is usually one or the other.
uint32_t NextBlock(const uint8_t* blocks, uint32_t i, uint32_t n, bool marked) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, blocks + i, 8);
    const bool anyZero = ((word - kOnes) & ~word & kHighs) != 0;
    if (marked ? word != 0 : anyZero) break;
  }
  while (i < n && (blocks[i] != 0) != marked) ++i;
  return i;
}

// A map row's runs are found once and reused for the 16 pixel rows under it.
void CollectRuns(const uint8_t* blocks, uint32_t b, uint32_t n, uint32_t width, RunList& runs) {
  runs.count = 0;
  while (runs.count < RunList::kMaxRuns) {
    const uint32_t first = NextBlock(blocks, b, n, true);
    if (first == n) {
      b = n;
      break;
    }
    b = NextBlock(blocks, first, n, false);
    runs.start[runs.count] = std::min(first * 16, width);
    runs.end[runs.count] = std::min(b * 16, width);
    ++runs.count;
  }
  runs.resume = b;
}

void BeginRow(Run& run) {
  run.c.planeVRow = run.c.planeV;
  run.c.planeURow = run.c.planeU;
}

void EndRow(Run& run) {
  ConvertCursor& c = run.c;
  const uint32_t p = c.row & 1;
  c.luma += c.lumaAdvance;
  c.alpha += c.alphaAdvance;
  if (!run.grey) {
    c.chromaV += c.chromaVAdvance[p];
    c.chromaU += c.chromaUAdvance[p];
  }
  if (run.planar) {
    c.planeV = c.planeVRow + c.planeAdvance[p];
    c.planeU = c.planeURow + c.planeAdvance[p];
  }
  c.dest += c.destAdvance;
  ++c.row;
  SwapDither(c.state->dither);
}

}  // namespace

void ConvertFull(ConvertState& s, const ConvertJob& job) {
  const KernelState& k = s.kernel;
  if (!k.rowKernel || !job.width || !job.height) return;
  RowBuffers rows;
  Run run;
  SetUpCursor(run, s, job, rows);
  while (run.c.row < run.c.endRow) {
    BeginRow(run);
    ConvertStretch(run, k, 0, run.width, rows.temp);
    EndRow(run);
  }
}

void ConvertChanged(ConvertState& s, const ConvertJob& job, const uint8_t* map,
                    uint32_t blockStride) {
  const KernelState& k = s.kernel;
  if (!k.rowKernel || !job.width || !job.height) return;
  RowBuffers rows;
  Run run;
  SetUpCursor(run, s, job, rows);
  const uint32_t w = run.width;
  const uint32_t blockCount = (w + 15) / 16;
  // A kernel with a runs form converts a row's runs from the row start in one call; the cursor
  // then steps over the whole row.
  const bool direct = k.runsKernel && !run.grey;
  RunList rowRuns{}, moreRuns{};
  const uint8_t* runsOf = nullptr;
  while (run.c.row < run.c.endRow) {
    // Map rows follow the source rows, also when mode 6 converts only every other one.
    const uint8_t* blocks = map + size_t(run.c.row * run.sourceRowsPerRow / 16) * blockStride;
    if (blocks != runsOf) {
      CollectRuns(blocks, 0, blockCount, w, rowRuns);
      runsOf = blocks;
    }
    BeginRow(run);
    uint32_t x = 0;
    for (const RunList* runs = &rowRuns;;) {
      if (direct) {
        k.runsKernel(&run.c, *runs);
      } else {
        for (uint32_t i = 0; i < runs->count; ++i) {
          const uint32_t start = runs->start[i];
          if (start > x) SkipStretch(run, k, start - x);
          ConvertStretch(run, k, start, runs->end[i] - start, rows.temp);
          x = runs->end[i];
        }
      }
      const uint32_t resume = runs->resume;
      if (resume == blockCount) break;
      CollectRuns(blocks, resume, blockCount, w, moreRuns);
      runs = &moreRuns;
    }
    if (x < w) SkipStretch(run, k, w - x);
    EndRow(run);
  }
}

}  // namespace zelk
