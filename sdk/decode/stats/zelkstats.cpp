// The conversion interval and ZelkGetRealtime: figures over the last second or so of frames.
#include "sdk/decode/stats/zelkstats.h"

#include <atomic>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/zelkmovie.h"

static_assert(zelk::kTimeRing == zelk::kFrameTimeRing);
static_assert(sizeof(RealtimeStats) == 14 * 4, "RealtimeStats is 14 words");

namespace zelk {
namespace {

// The provider's thread changes its counters while the caller reads them.
uint32_t Load(const uint32_t& field) {
  return std::atomic_ref<const uint32_t>(field).load(std::memory_order_relaxed);
}

// How much ring `ring` grew over the `frames` frames before the newest entry.
uint32_t RingGrowth(const ZelkMovie* m, StatRing ring, uint32_t frames) {
  const uint32_t* r = m->statRings[ring];
  const uint32_t newest = static_cast<uint32_t>(m->statRingPos);
  return r[newest] - r[(newest + frames) % m->statRingSize];
}

// Finished frames in the window: up to a ring's length less one, fewer near the start.
uint32_t WindowFrames(uint32_t lastFrame, uint32_t ringSize) {
  const uint32_t n = lastFrame < ringSize - 1 ? lastFrame - 1 : ringSize - 1;
  return n == 0 ? 1 : n;
}

}  // namespace

void CloseBlitInterval(ZelkMovie* m, uint32_t now) {
  if (m->blitStart == kBlitNone || m->blitStart == kBlitAfterDecode) return;
  m->blitMs += now - m->blitStart;
  m->blitStart = kBlitNone;
}

}  // namespace zelk

extern "C" void ZelkGetRealtime(HZELK movie, RealtimeStats* stats) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m || !stats) return;
  CloseBlitInterval(m, HandleMilliseconds());
  const IoProvider& io = m->io;
  RealtimeStats s{};
  s.frameNum = m->prevFrameNum;
  s.frameRate = m->frameRate;
  s.frameRateDiv = m->frameRateDiv;
  s.bufferUsable = Load(io.bufferUsable);
  s.bufferUsed = Load(io.bufferUsed);
  if (m->framesDecoded == 0 || s.frameNum > m->frameCount) {
    // No frame has finished: the rings hold nothing yet and the open's frame number is no frame.
    s.frames = 1;
    s.windowMs = 1;
    *stats = s;
    return;
  }
  const uint32_t n = WindowFrames(s.frameNum, m->statRingSize);
  s.frames = n;
  s.windowMs = RingGrowth(m, kTimeRing, n);
  if (s.windowMs == 0) s.windowMs = 1;
  s.videoMs = RingGrowth(m, kVideoRing, n);
  s.audioMs = RingGrowth(m, kAudioRing, n);
  s.frameReadMs = RingGrowth(m, kFrameReadRing, n);
  s.idleReadMs = RingGrowth(m, kIdleReadRing, n);
  s.busyReadMs = RingGrowth(m, kBusyReadRing, n);
  s.blitMs = RingGrowth(m, kBlitRing, n);
  // Raw index words, key bits and all, as the figure has always been computed.
  const uint32_t bytes = IndexEntry(m, s.frameNum) - IndexEntry(m, s.frameNum - n);
  s.dataRate = static_cast<uint32_t>(uint64_t(bytes) * m->fileFrameRate /
                                     (uint64_t(m->fileFrameRateDiv) * n));
  *stats = s;
}
