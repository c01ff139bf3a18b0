// ZelkAdvanceFrame: the step to the next frame (after the last, frame 1), and the sound restart
// that keeps a movie with sound from running behind it.
#include <atomic>
#include <cstdint>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/frame/zelksetframe.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/stats/zelkstats.h"

namespace zelk {
namespace {

// A track that ran dry counts only between frame 1 and its endFrame: in the movie's last 0.75 s
// the rings are drained on purpose. Every track's flag is cleared either way.
bool TakeUnderruns(ZelkMovie* m) {
  bool counts = false;
  for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
    AudioTrack& t = m->tracks[k];
    if (std::atomic_ref<uint32_t>(t.underrun).exchange(0) == 0) continue;
    if (m->frameNum > 1 && int64_t(m->frameNum) <= int64_t(t.endFrame)) counts = true;
  }
  return counts;
}

// The picture clock restarts at the next finished frame, in step with the restarted sound.
void ResyncSound(ZelkMovie* m) {
  m->soundResyncs += 1;
  SetSoundOnOff(m, 0);
  m->clockBaseTime = 0;
  m->pauseOffset = 0;
  SetSoundOnOff(m, 1);
}

void KeepInStepWithSound(ZelkMovie* m) {
  if (m->lastLateTest == kLateUntested) ZelkLateTest(HandleOf(m), 0);  // it was not converted
  m->lastLateTest = kLateUntested;
  bool resync;
  if (m->veryLate) {
    m->veryLate = 0;
    resync = true;
  } else {
    resync = TakeUnderruns(m);
  }
  if (resync) ResyncSound(m);
}

void SetForegroundBusy(ZelkMovie* m, uint32_t busy) {
  std::atomic_ref<uint32_t>(m->io.foregroundBusy).store(busy, std::memory_order_relaxed);
}

}  // namespace
}  // namespace zelk

extern "C" void ZelkAdvanceFrame(HZELK movie) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  // frameNum never changes under a running decode.
  if (!m || m->asyncSlot0 || m->asyncSlot1) return;
  if (m->playingTrackCount && m->frameRate && !m->paused && m->soundOn) KeepInStepWithSound(m);

  SetForegroundBusy(m, 1);
  ServiceSoundOnCaller(m);
  CloseBlitInterval(m, HandleMilliseconds());
  ZelkSetFrame(m, m->frameNum < m->frameCount ? m->frameNum + 1 : 1);
  SetForegroundBusy(m, 0);
}
