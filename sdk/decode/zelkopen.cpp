// ZelkOpenMovie: validate the movie, plan its memory, set up its IO and its sound, register it
// with the service threads and make frame 1 current. Every failure frees what was made.
#include "sdk/decode/zelkopen.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/nuvcpu.h"
#include "platform/nuvmem.h"
#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/frame/zelksetframe.h"
#include "sdk/decode/io/zelkfile.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkclose.h"
#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/popmal.h"

namespace zelk {
namespace {

constexpr char kMsgNoProvider[] = "No file IO provider installed.";

constexpr uint32_t kTableSlack = 260;
constexpr uint32_t kTableAlign = 128;

struct OpenState {
  const void* name;
  uint32_t callerFlags;
  ZelkOpenOptions options;
  uint32_t requestCount;
  const uint32_t* requestIds;
  bool providerOpen = false;
};

uint32_t RoundUp16(uint32_t v) {
  return (v + 15) & ~15u;
}

uint32_t ScalingMode(uint32_t callerFlags, uint32_t fileFlags) {
  const uint32_t caller = (callerFlags & ZELK_OPEN_SCALE_MASK) >> ZELK_OPEN_SCALE_SHIFT;
  if (caller >= 1 && caller <= 6) return caller;
  if (caller == 7) return 0;
  return (fileFlags & ZELK_OPEN_SCALE_MASK) >> ZELK_OPEN_SCALE_SHIFT;
}

// Failures before the record exists: only the provider may need closing.
ZelkMovie* FailEarly(ZelkMovie* stack, const OpenState& st, const char* message) {
  if (st.providerOpen) CloseProvider(&stack->io);
  if (message) ZelkSetError(message);
  return nullptr;
}

// Failures after the record exists and before any thread or lock knows the movie.
ZelkMovie* FailLate(ZelkMovie* m, const OpenState& st, const char* message) {
  if (st.providerOpen) CloseProvider(&m->io);
  NuvFree(m->frameBufferBlock);
  std::memset(static_cast<void*>(m), 0, sizeof(ZelkMovie));
  NuvFree(m);
  ZelkSetError(message);
  return nullptr;
}

// The 44 header bytes, from memory or through the provider.
bool ReadHeaderBytes(ZelkMovie* stack, OpenState& st, uint8_t* header, const char** message) {
  if (st.callerFlags & ZELK_OPEN_FROM_MEMORY) {
    std::memcpy(header, st.name, kHeaderSize);
    return true;
  }
  ZelkIoProviderOpen open = ZelkFileProviderOpen;
  if ((st.callerFlags & ZELK_OPEN_IO_PROVIDER) && st.options.providerOpen)
    open = st.options.providerOpen;
  if (!open) {
    *message = kMsgNoProvider;
    return false;
  }
  IoProvider* io = &stack->io;
  std::memset(static_cast<void*>(io), 0, sizeof(*io));
  InstallIoClock(io);
  if (st.callerFlags & ZELK_OPEN_START_OFFSET) stack->startOffset = st.options.startOffset;
  TakeLock(&Globals().io);
  const int opened = open(io, st.name, st.callerFlags);
  ReleaseLock(&Globals().io);
  if (!opened) {
    // A provider's own text wins over the general one.
    *message = ZelkGetError()[0] ? nullptr : kMsgOpenError;
    return false;
  }
  st.providerOpen = true;
  const uint32_t got = io->ReadHeader(io, 0, header, kHeaderSize);
  if (got != kHeaderSize) io->readError = 1;
  return true;
}

// The flags, the displayed size and the frame rate in use.
void DeriveFromHeader(ZelkMovie* m, const FileHeader& h, const OpenState& st) {
  const uint32_t mode = ScalingMode(st.callerFlags, h.flags);
  uint32_t flags = (st.callerFlags & ~ZELK_OPEN_SCALE_MASK) | (h.flags & ZELK_OPEN_GREY);
  if (!(h.flags & kMovieAlpha)) flags &= ~ZELK_OPEN_ALPHA;
  flags |= mode << ZELK_OPEN_SCALE_SHIFT;  // the conversion ORs the movie's mode into its own
  const char version = Version(h);
  if (version == 'f' || version == 'g')
    flags |= ZELK_OPEN_NO_LUMA_LENGTH | ZELK_OPEN_SWAPPED_CHROMA;
  if (version == 'h') flags |= ZELK_OPEN_NO_LUMA_LENGTH;

  std::memcpy(&m->magic, h.magic, 4);
  m->openFlags = flags;
  m->headerFlags = h.flags;
  m->sizeField = h.sizeField;
  m->frameCount = h.frameCount;
  m->largestFrameSize = h.largestFrameSize;
  m->indexCount = h.indexCount;
  m->trackCount = h.trackCount;
  m->fileWidth = h.width;
  m->fileHeight = h.height;
  m->width = ScaleDoublesWidth(mode) ? 2 * h.width : h.width;
  m->height = ScaleDoublesHeight(mode) ? 2 * h.height : h.height;
  m->fileFrameRate = h.frameRate;
  m->fileFrameRateDiv = h.frameRateDiv;
  const bool override =
      (st.callerFlags & ZELK_OPEN_FRAME_RATE) && st.options.frameRate != kNoOverride;
  m->frameRate = override ? st.options.frameRate : h.frameRate;
  m->frameRateDiv = override ? st.options.frameRateDiv : h.frameRateDiv;
  m->blockStride = ((h.width + 15) / 16 + 15) & ~15u;
  m->changeMapSize = m->blockStride * ((m->height + 15) / 16);
  m->statRingSize = WholeFramesPerSecond(h.frameRate, h.frameRateDiv);
}

// The record and its small buffers in one block.
ZelkMovie* AllocateRecord(ZelkMovie* stack, const OpenState& st, uint8_t** tableArea) {
  // A frame rate of a billion frames a second would make the rings' sizes wrap.
  if (uint64_t(stack->statRingSize) * 4 * kStatRingCount > 0xFFFFFFFFu) return nullptr;
  PopAllocList list{};
  for (uint32_t r = 0; r < kStatRingCount; ++r)
    PopAllocPush(&list, stack->statRingSize * 4, &stack->statRings[r]);
  PopAllocPush(&list, std::max<uint32_t>(st.requestCount, 1) * sizeof(AudioTrack), &stack->tracks);
  PopAllocPush(&list, st.requestCount * 4, &stack->playingTracks);
  if (!(st.callerFlags & ZELK_OPEN_FROM_MEMORY))
    PopAllocPush(&list, stack->trackCount * 12 + stack->indexCount * 4 + kTableSlack, tableArea);
  stack->videoState = ComputeBundleSizes(RoundUp16(stack->width));
  void* block = PopAllocAccount(&stack->memoryUsed, sizeof(ZelkMovie), &list, __FILE__, __LINE__);
  if (!block) return nullptr;
  ZelkMovie* m = new (block) ZelkMovie(*stack);
  for (uint32_t r = 0; r < kStatRingCount; ++r)
    if (r != kFrameTimeRing) m->statRings[r][0] = 0;
  std::memset(static_cast<void*>(m->tracks), 0,
              std::max<uint32_t>(st.requestCount, 1) * sizeof(AudioTrack));
  m->io.owner = HandleOf(m);
  return m;
}

// The track table and the index, in place in memory or read into the record's block at
// an address congruent to their file offset modulo 128.
bool PlaceTables(ZelkMovie* m, const OpenState& st, uint8_t* tableArea) {
  uint8_t* tables;
  if (st.callerFlags & ZELK_OPEN_FROM_MEMORY) {
    // The caller's image is as long as its header says; tables that would run past that end
    // are treated as a short read, like a truncated file.
    const uint64_t imageEnd = uint64_t(m->sizeField) + 8;
    if (kHeaderSize + uint64_t(m->trackCount) * 12 + (uint64_t(m->indexCount) + 1) * 4 > imageEnd)
      return false;
    tables = const_cast<uint8_t*>(static_cast<const uint8_t*>(st.name)) + kHeaderSize;
  } else {
    const uintptr_t area = reinterpret_cast<uintptr_t>(tableArea);
    tables = reinterpret_cast<uint8_t*>(((area + 256) & ~uintptr_t(kTableAlign - 1)) -
                                        (kTableAlign - kHeaderSize));
    const uint32_t bytes = m->trackCount * 12 + (m->indexCount + 1) * 4;
    const uint32_t got = m->io.ReadHeader(&m->io, kIoContinue, tables, bytes);
    if (got != bytes) m->io.readError = 1;
    if (m->io.readError) return false;
  }
  m->trackBufferHints = tables;
  m->trackFormats = tables + 4 * m->trackCount;
  m->trackIds = tables + 8 * m->trackCount;
  m->frameIndex = tables + 12 * m->trackCount;
  return true;
}

ZelkMovie* Open(OpenState& st, uint32_t startMs) {
  ZelkMovie stack{};
  const char* message = nullptr;

  // A movie in memory needs the global locks too: its sound part and close take them.
  if (!EnsureGlobals()) return FailEarly(&stack, st, kMsgOutOfMemory);
  uint8_t header[kHeaderSize] = {};
  if (!ReadHeaderBytes(&stack, st, header, &message)) return FailEarly(&stack, st, message);
  const FileHeader h = ParseFileHeader(header);
  if ((message = ValidateFileHeader(h, stack.io.readError != 0)))
    return FailEarly(&stack, st, message);
  DeriveFromHeader(&stack, h, st);

  uint8_t* tableArea = nullptr;
  ZelkMovie* m = AllocateRecord(&stack, st, &tableArea);
  if (!m) return FailEarly(&stack, st, kMsgOutOfMemory);
  // The request is now in the record; a failed open from here on does not keep it pending.
  ResetPendingTrackRequest(st.options.trackRequestSerial);

  if (!PlaceTables(m, st, tableArea)) return FailLate(m, st, kMsgHeaderReadError);
  IndexSummary summary{};
  if (!ScanFrameIndex(m->frameIndex, m->frameCount, m->statRingSize, &summary))
    return FailLate(m, st, kMsgBadFrameSizes);
  m->peakSecondBytes = summary.peakSecondBytes;
  m->peakSecondFrame = summary.peakSecondFrame;
  m->allKeyFrames = summary.allKeyFrames;

  if (!(m->openFlags & ZELK_OPEN_NO_FRAME_BUFFERS)) {
    m->frameBufferBlock =
        AllocateFrameBuffers(&m->frameBuffers, m->fileWidth, m->fileHeight, m->frameCount,
                             (m->openFlags & ZELK_OPEN_ALPHA) != 0, &m->memoryUsed);
    if (!m->frameBufferBlock) return FailLate(m, st, kMsgOutOfMemory);
  }
  if ((message = SetUpMovieIo(m, st.name, st.callerFlags, st.options, &st.providerOpen)))
    return FailLate(m, st, message);

  m->frameNum = kNoFrame;
  m->lateThreshold = m->frameRate ? 2000 * m->frameRateDiv / m->frameRate : 2000;
  m->videoOn = 1;
  m->openMs = HandleMilliseconds() - startMs;
  m->tracks[0].rateFactor = kRateOne;
  m->playingTrackCount = 0;

  OpenSoundTracks(m, st.requestIds, st.requestCount);
  InstallIoLocks(&m->io);
  // Made before the IO thread can see the movie, which takes this lock for packet reads.
  if (!NuvLockCreate(&m->priorityIoLock, NUV_LOCK_KERNEL)) {
    // Only exhaustion of system resources gets here; nothing can read packets without it.
    CloseMovie(m);
    ZelkSetError(kMsgOutOfMemory);
    return nullptr;
  }
  JoinIoThread(m);
  FillReadAhead(m);
  m->frameWindowStart = kFrameWindowNone;
  ZelkSetFrame(m, 1);
  WakeSoundService(m);
  m->serial = NextOpenSerial();
  return m;
}

}  // namespace
}  // namespace zelk

extern "C" HZELK ZelkOpenMovie(const void* name, uint32_t flags) {
  using namespace zelk;
  const uint32_t startMs = HandleMilliseconds();
  NuvCpuFeatures();
  ZelkSetError("");
  OpenState st{};
  st.name = name;
  st.callerFlags = flags;
  st.options = TakePendingOptions();
  static constexpr uint32_t kDefaultTrack[1] = {0};
  const bool requested = (flags & ZELK_OPEN_TRACKS) != 0;
  st.requestCount = requested ? st.options.trackRequestCount : 1;
  st.requestIds = requested ? st.options.trackRequestIds : kDefaultTrack;
  return HandleOf(Open(st, startMs));
}
