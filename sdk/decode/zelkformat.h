// The movie file: header, track table, frame index and frame packets. Reading and validation.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zelk {

inline constexpr uint32_t kHeaderSize = 44;
inline constexpr uint32_t kMaxTracks = 256;
inline constexpr uint32_t kMaxIndexCount = 1000000;
inline constexpr uint32_t kMaxDimension = 0x7FFF;

// Movie flag bits of the header.
inline constexpr uint32_t kMovieGrey = 0x00020000;
inline constexpr uint32_t kMovieAlpha = 0x00100000;
inline constexpr uint32_t kMovieScaleMask = 0x70000000;
inline constexpr uint32_t kMovieScaleShift = 28;

// Track format word bits (column B of the track table).
inline constexpr uint32_t kTrackRateMask = 0xFFFF;
inline constexpr uint32_t kTrackVariant1 = 1u << 28;
inline constexpr uint32_t kTrackStereo = 1u << 29;
inline constexpr uint32_t kTrack16Bit = 1u << 30;
inline constexpr uint32_t kTrackVariant0 = 1u << 31;

inline constexpr char kMsgNotZelk[] = "Not a Zelk file.";
inline constexpr char kMsgNoFrames[] = "The file doesn't contain any compressed frames yet.";
inline constexpr char kMsgCorruptHeader[] = "The file has a corrupt header.";
inline constexpr char kMsgBadFrameSizes[] = "This file has bad frame size data.";
inline constexpr char kMsgOpenError[] = "Error opening file.";
inline constexpr char kMsgHeaderReadError[] = "Error reading Zelk header.";

inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct FileHeader {
  uint8_t magic[4];  // "ZLK" + version letter
  uint32_t sizeField;
  uint32_t frameCount;
  uint32_t largestFrameSize;
  uint32_t indexCount;
  uint32_t width;
  uint32_t height;
  uint32_t frameRate;
  uint32_t frameRateDiv;
  uint32_t flags;
  uint32_t trackCount;
};

FileHeader ParseFileHeader(const uint8_t bytes[kHeaderSize]);

// Null when the header passes, else the message of the first failing test.
const char* ValidateFileHeader(const FileHeader& header, bool readError);

inline char Version(const FileHeader& h) {
  return static_cast<char>(h.magic[3]);
}

// Bytes of the track table (12 a track) plus the frame index (indexCount + 1 entries of 4) after
// the header.
inline constexpr uint64_t TableBytes(uint64_t trackCount, uint64_t indexCount) {
  return trackCount * 12 + (indexCount + 1) * 4;
}
inline uint64_t TableBytes(const FileHeader& h) {
  return TableBytes(h.trackCount, h.indexCount);
}

// The file's frame rate in whole frames per second, at least 1.
uint32_t WholeFramesPerSecond(uint32_t frameRate, uint32_t frameRateDiv);

struct IndexSummary {
  uint32_t peakSecondBytes;
  uint32_t peakSecondFrame;
  bool allKeyFrames;
};

// index: frameCount + 1 little-endian entries. False when the entries do not strictly increase
// (raw words, key bits included). The peak is the largest span of wholeFps frames, the first
// one that reaches it; a movie of at most wholeFps frames gets its bytes scaled to wholeFps
// frames instead, saturating at 2^32 - 1.
bool ScanFrameIndex(const uint8_t* index, uint32_t frameCount, uint32_t wholeFps,
                    IndexSummary* out);

// 0 or 1: the transform variant for a playable track's format word.
inline uint32_t TrackVariant(uint32_t format) {
  return (format & kTrackVariant1) && !(format & kTrackVariant0) ? 1u : 0u;
}
inline bool TrackPlayable(uint32_t format) {
  return (format & (kTrackVariant0 | kTrackVariant1)) != 0;
}
inline uint32_t TrackRate(uint32_t format) {
  return format & kTrackRateMask;
}
inline uint32_t TrackChannels(uint32_t format) {
  return format & kTrackStereo ? 2u : 1u;
}
inline uint32_t TrackBits(uint32_t format) {
  return format & kTrack16Bit ? 16u : 8u;
}

// Scaling modes of the flag word (bits 28 to 30) and how each enlarges the displayed picture.
struct ScaleMode {
  uint8_t widthFactor;
  uint8_t heightFactor;
  bool interlaced;
};
inline constexpr ScaleMode kScaleModes[8] = {
    {1, 1, false}, {1, 2, false}, {1, 2, true}, {2, 1, false},
    {2, 2, false}, {2, 2, true},  {1, 1, true}, {1, 1, false},
};
// What a mode (0-7, of a movie or of a conversion) doubles. A doubled height either repeats each
// line or spreads the lines over every other destination line (interlaced).
inline constexpr bool ScaleDoublesWidth(uint32_t mode) {
  return kScaleModes[mode & 7].widthFactor == 2;
}
inline constexpr bool ScaleDoublesHeight(uint32_t mode) {
  return kScaleModes[mode & 7].heightFactor == 2;
}
inline constexpr bool ScaleRepeatsLines(uint32_t mode) {
  return ScaleDoublesHeight(mode) && !kScaleModes[mode & 7].interlaced;
}
inline constexpr bool ScaleSpreadsLines(uint32_t mode) {
  return ScaleDoublesHeight(mode) && kScaleModes[mode & 7].interlaced;
}
inline uint32_t ScaleModeOf(uint32_t flags) {
  return (flags & kMovieScaleMask) >> kMovieScaleShift;
}

// The track columns and the frame index where they lie, right after the header.
struct MovieTables {
  const uint8_t* bufferHints;  // column A
  const uint8_t* formats;      // column B
  const uint8_t* ids;          // column C
  const uint8_t* index;        // indexCount + 1 entries
};

// afterHeader: the TableBytes(header) bytes that follow the header.
MovieTables LocateTables(const FileHeader& header, const uint8_t* afterHeader);

inline uint32_t TableWord(const uint8_t* column, uint32_t i) {
  return LoadLe32(column + 4 * i);
}

// One frame's packet as the index gives it. Only meaningful for a scanned index, whose entries
// increase, so that the size cannot wrap.
struct FrameSpan {
  uint32_t offset;  // from the first header byte, even
  uint32_t size;
  bool key;
};
inline uint32_t FrameOffset(const uint8_t* index, uint32_t i) {
  return TableWord(index, i) & ~1u;
}
// i < frameCount: reads entries i and i + 1.
inline FrameSpan FrameAt(const uint8_t* index, uint32_t i) {
  const uint32_t offset = FrameOffset(index, i);
  return {offset, FrameOffset(index, i + 1) - offset, (TableWord(index, i) & 1) != 0};
}

// The open's validation in two steps, for callers that read the file piecewise: first the
// header bytes, then the tables. `available` is how many bytes the read delivered; fewer than
// asked for is a read error. Each returns null or the open's message.
const char* CheckHeaderBytes(const uint8_t* bytes, size_t available, FileHeader* header);
const char* CheckTableBytes(const FileHeader& header, const uint8_t* tables, size_t available,
                            MovieTables* located, IndexSummary* summary);

// A whole movie image in memory, validated as the open validates it.
struct MovieImage {
  FileHeader header;
  MovieTables tables;
  IndexSummary summary;
  const uint8_t* data;
  size_t size;
};
const char* ReadMovieImage(const uint8_t* data, size_t size, MovieImage* image);

}  // namespace zelk
