/*
 * Turns the leading bytes of a movie file into a header record and table pointers, and refuses
 * files whose sizes or frame index do not hold together. Control runs header first, tables second:
 * locating the tables and scanning the index rely on counts that the header check has bounded. The
 * tables are not copied, so the results stay valid only as long as the caller's bytes. The checks
 * answer with a message, or null when all is well.
 */
#include "sdk/decode/zelkformat.h"

#include <cstring>

namespace zelk {

FileHeader ParseFileHeader(const uint8_t bytes[kHeaderSize]) {
  FileHeader h;
  std::memcpy(h.magic, bytes, 4);
  h.sizeField = LoadLe32(bytes + 4);
  h.frameCount = LoadLe32(bytes + 8);
  h.largestFrameSize = LoadLe32(bytes + 12);
  h.indexCount = LoadLe32(bytes + 16);
  h.width = LoadLe32(bytes + 20);
  h.height = LoadLe32(bytes + 24);
  h.frameRate = LoadLe32(bytes + 28);
  h.frameRateDiv = LoadLe32(bytes + 32);
  h.flags = LoadLe32(bytes + 36);
  h.trackCount = LoadLe32(bytes + 40);
  return h;
}

const char* ValidateFileHeader(const FileHeader& h, bool readError) {
  const bool zelk = std::memcmp(h.magic, "ZLK", 3) == 0 && h.magic[3] >= 'f' && h.magic[3] <= 'i';
  if (!zelk || readError) return kMsgNotZelk;
  if (h.frameCount == 0) return kMsgNoFrames;
  // The order matters: indexCount and trackCount are bounded before their product is formed.
  const bool sound = h.frameCount <= h.indexCount && h.indexCount <= kMaxIndexCount &&
                     h.largestFrameSize <= h.sizeField && h.trackCount <= kMaxTracks &&
                     h.sizeField >= 4 * h.indexCount * (h.trackCount + 1) &&
                     h.width <= kMaxDimension && h.height <= kMaxDimension && h.frameRate != 0 &&
                     h.frameRateDiv != 0;
  return sound ? nullptr : kMsgCorruptHeader;
}

// Rounds to the nearest whole rate, halves upward: 30000 / 1001 gives 30500 / 1001 = 30. The
// result is at least 1, since a window of 0 frames would make every span in ScanFrameIndex 0.
// frameRateDiv must not be 0.
uint32_t WholeFramesPerSecond(uint32_t frameRate, uint32_t frameRateDiv) {
  // Widened so that a numerator near 2^32 rounds instead of wrapping to 0.
  const uint64_t w = (uint64_t(frameRate) + frameRateDiv / 2) / frameRateDiv;
  return w == 0 ? 1 : uint32_t(w);
}

// Reads frameCount + 1 entries, so the caller must have checked the table's size. *out is written
// only on success.
bool ScanFrameIndex(const uint8_t* index, uint32_t frameCount, uint32_t wholeFps,
                    IndexSummary* out) {
  const uint32_t n = frameCount;
  const uint32_t w = wholeFps;
  bool allKey = true;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = TableWord(index, i);
    if (entry >= TableWord(index, i + 1)) return false;
    // Bit 0 of a frame's own entry marks it as a key frame; the closing entry's bit is not looked
    // at.
    allKey = allKey && (entry & 1) != 0;
  }
  uint32_t peakBytes = 0;
  uint32_t peakFrame = 0;
  if (n > w) {
    // Entries increase, so every span is positive and the scan always finds a peak.
    for (uint32_t j = 0; j + w < n; ++j) {
      const uint32_t span = TableWord(index, j + w) - TableWord(index, j);
      // On equal spans the earliest frame stays the peak.
      if (span > peakBytes) {
        peakBytes = span;
        peakFrame = j;
      }
    }
  } else {
    // Shorter than a second: the whole movie scaled up to one. Widened so that a large short
    // movie does not wrap to a small buffer size; a result past 32 bits saturates.
    const uint64_t bytes = TableWord(index, n) - TableWord(index, 0);
    // 10 frames holding 1000 bytes at 30 a second count as 1000 * 30 / 10 = 3000. The peak frame
    // stays 0.
    const uint64_t scaled = bytes * w / n;
    peakBytes = scaled > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(scaled);
  }
  out->peakSecondBytes = peakBytes;
  out->peakSecondFrame = peakFrame;
  out->allKeyFrames = allKey;
  return true;
}

MovieTables LocateTables(const FileHeader& h, const uint8_t* afterHeader) {
  // One 32-bit word per track: with 2 tracks a column is 8 bytes and the index starts 24 bytes in.
  // Without tracks all four pointers are the same.
  const uint32_t column = 4 * h.trackCount;
  return {afterHeader, afterHeader + column, afterHeader + 2 * column, afterHeader + 3 * column};
}

const char* CheckHeaderBytes(const uint8_t* bytes, size_t available, FileHeader* header) {
  uint8_t copy[kHeaderSize] = {};
  // A short input leaves zeros in the copy and is then reported as a read error; with nothing
  // available `bytes` is not read.
  if (available) std::memcpy(copy, bytes, available < kHeaderSize ? available : kHeaderSize);
  *header = ParseFileHeader(copy);
  return ValidateFileHeader(*header, available < kHeaderSize);
}

const char* CheckTableBytes(const FileHeader& header, const uint8_t* tables, size_t available,
                            MovieTables* located, IndexSummary* summary) {
  // Comes before the scan, which has no size of its own to stop at.
  if (available < TableBytes(header)) return kMsgHeaderReadError;
  *located = LocateTables(header, tables);
  const uint32_t w = WholeFramesPerSecond(header.frameRate, header.frameRateDiv);
  return ScanFrameIndex(located->index, header.frameCount, w, summary) ? nullptr
                                                                       : kMsgBadFrameSizes;
}

const char* ReadMovieImage(const uint8_t* data, size_t size, MovieImage* image) {
  *image = {};
  image->data = data;
  image->size = size;
  if (const char* error = CheckHeaderBytes(data, size, &image->header)) return error;
  // The subtraction cannot wrap: CheckHeaderBytes has already refused any size below kHeaderSize.
  return CheckTableBytes(image->header, data + kHeaderSize, size - kHeaderSize, &image->tables,
                         &image->summary);
}

}  // namespace zelk
