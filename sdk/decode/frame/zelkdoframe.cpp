// The caller's side of a frame decode: the prologue before the parts run and the epilogue that
// makes the new picture current and records the frame's timings.
#include "sdk/decode/frame/zelkdoframe.h"

#include <atomic>
#include <cstring>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/stats/zelkstats.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

void SetForegroundBusy(ZelkMovie* m, uint32_t busy) {
  std::atomic_ref<uint32_t>(m->io.foregroundBusy).store(busy, std::memory_order_release);
}
uint32_t Load(uint32_t& field) {
  return std::atomic_ref<uint32_t>(field).load(std::memory_order_acquire);
}

void RestartSound(ZelkMovie* m) {
  SetSoundOnOff(m, 0);
  SetSoundOnOff(m, 1);
}

// The interval between this frame and the one before is the time the earlier frame was shown.
void NoteSlowFrame(ZelkMovie* m, uint32_t now) {
  if (m->lastFrameDoneTime == 0) return;
  const uint32_t d = now - m->lastFrameDoneTime;
  if (d > m->slowestFrameMs) {
    m->secondSlowestMs = m->slowestFrameMs;
    m->secondSlowestFrame = m->slowestFrame;
    m->slowestFrameMs = d;
    m->slowestFrame = m->lastDecodedFrame;
  } else if (d > m->secondSlowestMs) {
    m->secondSlowestMs = d;
    m->secondSlowestFrame = m->lastDecodedFrame;
  }
}

void StoreSnapshot(ZelkMovie* m, uint32_t now) {
  const uint32_t pos = uint32_t(m->statRingPos);
  m->statRings[kTimeRing][pos] = now;
  m->statRings[kAudioRing][pos] = Load(m->audioMs);
  m->statRings[kVideoRing][pos] = Load(m->videoMs);
  m->statRings[kBlitRing][pos] = m->blitMs;
  m->statRings[kFrameReadRing][pos] = Load(m->io.frameReadMs);
  m->statRings[kIdleReadRing][pos] = Load(m->io.idleReadMs);
  m->statRings[kBusyReadRing][pos] = Load(m->io.busyReadMs);
}

// The first finished frame looks as if a frame had ended one frame time earlier, so that the
// first realtime figures are finite.
void SeedFrameTimes(ZelkMovie* m, uint32_t now) {
  const uint32_t previous = (uint32_t(m->statRingPos) + 1) % m->statRingSize;
  const uint32_t frameMs = uint32_t(uint64_t(m->fileFrameRateDiv) * 1000 / m->fileFrameRate);
  m->statRings[kTimeRing][previous] = now - frameMs;
  m->firstFrameTime = now;
  std::atomic_ref<uint32_t>(m->io.idleReadMs).store(0);
  std::atomic_ref<uint32_t>(m->io.busyReadMs).store(0);
}

}  // namespace

ZelkMovie* ZelkDecodeBegin(ZelkMovie* m, uint32_t now) {
  if (!m || m->lastDecodedFrame == m->frameNum) return nullptr;
  TakeReadError(m);
  if (HasReadError(m)) return nullptr;
  CloseBlitInterval(m, now);
  if (m->loopResync) {
    m->loopResync = 0;
    if (m->soundOn) RestartSound(m);
    m->clockBaseTime = 0;
    m->pauseOffset = 0;
  }
  if (m->paused) {
    m->clockBaseTime = 0;
    m->pauseOffset = 0;
  }
  m->lastLateTest = 0;
  SetForegroundBusy(m, 1);
  // After a skipped frame the map keeps its marks: it must show everything that changed since
  // the last frame that was shown.
  if (m->videoOn && m->frameBuffers && !m->frameSkipped && m->changeMapB)
    std::memset(m->changeMapB, 0, m->changeMapSize);
  if (m->changeMapRest && m->changeMapB)
    std::memcpy(m->changeMapRest, m->changeMapB, m->changeMapSize);
  m->changedPercent = 0;
  m->partOutOfMemory = 0;
  m->changeMapDecode = m->changeMapB;
  return m;
}

void ZelkDecodeEnd(ZelkMovie* m, uint32_t now, bool pictureMade) {
  if (FrameBuffers* fb = pictureMade ? m->frameBuffers : nullptr) {
    if (fb->sets[fb->current ^ 1].planes[kPlaneLuma].pixels) fb->current ^= 1;
  }
  m->statRingPos = m->statRingPos == 0 ? int32_t(m->statRingSize) - 1 : m->statRingPos - 1;
  NoteSlowFrame(m, now);
  m->lastFrameDoneTime = now;
  StoreSnapshot(m, now);
  if (m->firstFrameTime == 0) {
    SeedFrameTimes(m, now);
  } else {
    ServiceSoundOnCaller(m);
  }
  if (pictureMade) {
    m->changeMapLast = m->changeMapDecode;
    if (m->changeMapLast) m->dirtyRectCount = -1;
  }
  // The sound thread looks at the count while it pumps.
  std::atomic_ref<uint32_t>(m->framesDecoded)
      .store(m->framesDecoded + 1, std::memory_order_relaxed);
  if (m->clockBaseTime == 0) SetClockBase(m, HandleMilliseconds());
  m->lastDecodedFrame = m->frameNum;
  m->prevFrameNum = m->frameNum;
  m->blitStart = kBlitAfterDecode;
  m->lastChangedPercent = Load(m->changedPercent);
  SetForegroundBusy(m, 0);
}

}  // namespace zelk
