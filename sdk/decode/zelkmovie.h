// The movie record behind an HZELK and the options that travel with an open.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/nuvlock.h"
#include "sdk/decode/sound/audiotrack.h"
#include "sdk/decode/video/framebuffers.h"
#include "sdk/decode/zelkformat.h"
#include "zelk/zelk.h"

struct ZelkMovie;

namespace zelk {

inline constexpr uint32_t kMaxTrackRequest = 32;
inline constexpr uint32_t kStatRingCount = 7;
inline constexpr uint32_t kFrameTimeRing = 0;  // the one ring whose first entry the open leaves
inline constexpr uint32_t kMaxDirtyRects = 8;
inline constexpr uint32_t kNoFrame = 0xFFFFFFFFu;
inline constexpr uint32_t kNoOverride = 0xFFFFFFFFu;
inline constexpr uint32_t kFrameWindowNone = 0xF0000000u;
inline constexpr uint32_t kRateOne = 0x10000;  // 1.0 in 16.16 fixed point

// Values that travel with the open flags; each is read only when its flag is set.
struct ZelkOpenOptions {
  uint64_t startOffset;  // ZELK_OPEN_START_OFFSET
  uint32_t frameRate;    // ZELK_OPEN_FRAME_RATE; kNoOverride = none
  uint32_t frameRateDiv;
  uint32_t ioBufferSize;       // ZELK_OPEN_IO_BUFFER_SIZE; 0 or kNoOverride = default
  uint32_t simulateRate;       // ZELK_OPEN_SIMULATE; 0 or kNoOverride = off
  uint32_t trackRequestCount;  // ZELK_OPEN_TRACKS
  uint32_t trackRequestIds[kMaxTrackRequest];
  ZelkIoProviderOpen providerOpen;  // ZELK_OPEN_IO_PROVIDER; null = the default provider
  uint32_t trackRequestSerial;      // changes with every track request set or reset
};

using ::ZelkRect;

}  // namespace zelk

// The movie record. The leading fields are ZelkMovieHead's, in the same order.
struct ZelkMovie {
  uint32_t width;
  uint32_t height;
  uint32_t frameCount;
  uint32_t frameNum;
  uint32_t prevFrameNum;
  uint32_t frameRate;
  uint32_t frameRateDiv;
  uint32_t readError;
  uint32_t openFlags;
  uint32_t headerFlags;
  uint32_t sizeField;
  uint32_t lastChangedPercent;
  uint32_t trackCount;
  int32_t dirtyRectCount;  // -1 = not yet computed for the current frame
  zelk::ZelkRect dirtyRects[zelk::kMaxDirtyRects];
  uint64_t startOffset;
  uint32_t peakSecondBytes;
  uint32_t peakSecondFrame;
  zelk::FrameBuffers* frameBuffers;
  uint8_t* changeMapA;
  uint8_t* changeMapB;
  uint8_t* changeMapDecode;
  uint8_t* changeMapLast;
  ZelkMovie* nextMovie;
  uint8_t* framePacket;
  uint32_t* playingTracks;
  uint32_t blockStride;
  uint32_t changeMapSize;
  uint32_t largestFrameSize;
  uint32_t indexCount;
  uint32_t asyncSlot0;
  uint32_t asyncSlot1;
  uint32_t paused;
  uint32_t frameSkipped;
  uint32_t soundOn;
  uint32_t videoOn;
  uint32_t frameReadPending;
  uint32_t framePacketSize;
  uint32_t frameIsKey;
  uint32_t playingTrackCount;
  uint32_t changedPercent;
  uint32_t closing;
  zelk::BundleSizes videoState;
  AudioTrack* tracks;
  uint8_t* frameIndex;  // indexCount + 1 little-endian words
  void* soundBufferBlock;
  uint32_t serial;
  uint32_t onServiceList;
  uint32_t fileWidth;
  uint32_t fileHeight;
  uint8_t* trackBufferHints;  // the three columns of the track table, little-endian words
  uint8_t* trackFormats;
  uint8_t* trackIds;
  const uint8_t* fileImage;  // the movie's bytes from its first frame packet, when in memory
  uint32_t simulateRate;
  uint32_t readOffset;
  uint32_t readFrameNum;
  IoProvider io;
  NuvLock priorityIoLock;  // "Zelk instance priority io mutex"
  NuvLock ioLock;          // "Zelk instance io mutex"
  NuvLock soundLock;       // "Zelk instance sound mutex"
  void* ioBuffer;
  uint32_t* statRings[zelk::kStatRingCount];
  uint32_t statRingSize;
  // Clock.
  uint32_t clockBaseTime;
  uint32_t clockBaseFrame;
  uint32_t framesDecoded;
  uint32_t lateThreshold;
  uint32_t pauseOffset;
  uint32_t lastLateTest;
  uint32_t consecutiveSkips;
  uint32_t veryLate;
  uint32_t loopTime;
  uint32_t loopResync;
  uint32_t lastDecodedFrame;
  uint32_t outputChannels;
  int32_t throttleDebt;  // ms that reading is ahead of the simulated speed
  // Statistics.
  uint32_t videoMs;
  uint32_t audioMs;
  uint32_t blitMs;
  uint32_t blitStart;
  uint32_t skippedBlits;
  uint32_t soundResyncs;
  uint32_t firstFrameTime;
  uint32_t lastFrameDoneTime;
  uint32_t slowestFrameMs;
  uint32_t slowestFrame;
  uint32_t secondSlowestMs;
  uint32_t secondSlowestFrame;
  int32_t statRingPos;
  uint32_t memoryUsed;
  uint32_t openMs;
  uint32_t fileFrameRate;
  uint32_t fileFrameRateDiv;
  uint32_t allKeyFrames;
  uint32_t lastConvertFlags;
  uint32_t frameWindowStart;
  uint32_t magic;
  uint8_t* frameReadBuffer;
  void* frameBufferBlock;
  uint32_t frameReadBufferSize;
  uint32_t imageBytes;  // bytes of fileImage that belong to the movie
  // The change map that the chroma-and-alpha part marks while luma marks changeMapDecode: a copy
  // of it when the decode begins, merged into it when the frame is collected. Each part thus
  // sees only its own marks, whether the parts run on one thread or on two.
  uint8_t* changeMapRest;
  uint32_t partOutOfMemory;  // a part of the frame in flight could not get its memory
  uint32_t imageShort;       // the preload read fewer bytes than the movie has: imageBytes
};

#define ZELK_SAME_FIELD(f) \
  static_assert(offsetof(ZelkMovie, f) == offsetof(ZelkMovieHead, f), "ZelkMovieHead mismatch")
ZELK_SAME_FIELD(width);
ZELK_SAME_FIELD(height);
ZELK_SAME_FIELD(frameCount);
ZELK_SAME_FIELD(frameNum);
ZELK_SAME_FIELD(prevFrameNum);
ZELK_SAME_FIELD(frameRate);
ZELK_SAME_FIELD(frameRateDiv);
ZELK_SAME_FIELD(readError);
ZELK_SAME_FIELD(openFlags);
#undef ZELK_SAME_FIELD

namespace zelk {

inline ZelkMovie* MovieOf(HZELK handle) {
  return reinterpret_cast<ZelkMovie*>(handle);
}
inline HZELK HandleOf(ZelkMovie* movie) {
  return reinterpret_cast<HZELK>(movie);
}

// The movie that embeds a provider record. Valid during the provider's open too, before the
// record's owner link is set (the movie then still lives on the opener's stack).
inline ZelkMovie* MovieOfIo(IoProvider* io) {
  return reinterpret_cast<ZelkMovie*>(reinterpret_cast<unsigned char*>(io) -
                                      offsetof(ZelkMovie, io));
}

// Index entry i, stored little-endian.
inline uint32_t IndexEntry(const ZelkMovie* m, uint32_t i) {
  return LoadLe32(m->frameIndex + size_t(i) * 4);
}
// Word i of a track-table column.
inline uint32_t ColumnWord(const uint8_t* column, uint32_t i) {
  return LoadLe32(column + size_t(i) * 4);
}

// The caller's thread may change the looping bit while the IO thread looks at the flags.
inline uint32_t OpenFlags(const ZelkMovie* m) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m->openFlags))
      .load(std::memory_order_acquire);
}

// The movie's readError is public and read plainly by the caller, so only the caller's thread
// sets it, from the provider's readError, which any thread may set. Other threads look at both.
inline bool HasReadError(const ZelkMovie* m) {
  return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m->readError))
             .load(std::memory_order_acquire) != 0;
}
inline void SetReadError(ZelkMovie* m) {
  std::atomic_ref<uint32_t>(m->readError).store(1, std::memory_order_release);
}
inline bool ReadFailed(const ZelkMovie* m) {
  return HasReadError(m) || std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m->io.readError))
                                    .load(std::memory_order_acquire) != 0;
}
// On the caller's thread: the provider's read error becomes the movie's.
inline void TakeReadError(ZelkMovie* m) {
  if (!HasReadError(m) && ReadFailed(m)) SetReadError(m);
}

inline bool HasBackgroundIo(const ZelkMovie* m) {
  return (OpenFlags(m) & ZELK_OPEN_NO_BACKGROUND_IO) == 0;
}

}  // namespace zelk
