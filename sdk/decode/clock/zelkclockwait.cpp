// The two questions the caller asks the clock: may the next frame be decoded yet
// (ZelkShouldWait), and is the current frame so late that its conversion should be skipped
// (ZelkLateTest).
#include <cstdint>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/io/zelkio.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/stats/zelkstats.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

constexpr int32_t kVeryLateMs = 725;  // this far behind, the sound is restarted at the next step
constexpr uint32_t kShownAfterSkips = 3;  // after this many skipped late frames one is shown

bool HasTracks(const ZelkMovie* m) {
  return m->playingTrackCount != 0;
}

// A streaming movie without an IO thread reads ahead while the caller waits.
void ReadAheadWhileWaiting(ZelkMovie* m) {
  if (HasBackgroundIo(m) || m->fileImage) return;
  IoProvider* io = &m->io;
  if (io->BackgroundControl && (io->BackgroundControl(io, 0) & kIoSuspend)) return;
  io->Idle(io);
}

}  // namespace
}  // namespace zelk

extern "C" int ZelkShouldWait(HZELK movie) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m) return 0;
  if (m->framesDecoded == 0 && !m->paused) return 0;  // the first frame never waits
  TakeReadError(m);
  if (HasReadError(m)) return 0;  // the caller goes on and finds the error

  const uint32_t now = HandleMilliseconds();
  SetClockBase(m, now);
  ServiceSoundOnCaller(m);
  CloseBlitInterval(m, now);

  // With tracks whose sound is switched off the picture is held.
  if (!m->paused && (!HasTracks(m) || m->soundOn)) {
    if (m->frameRate == 0) return 0;
    const int32_t lateness = FrameLateness(m, now);
    if (lateness >= 0) {
      // Without sound, a movie far behind starts its clock again instead of racing to catch up.
      if (!HasTracks(m) && int64_t(lateness) > 2 * int64_t(m->lateThreshold)) m->clockBaseTime = 0;
      return 0;
    }
  }
  ReadAheadWhileWaiting(m);
  return 1;
}

extern "C" int ZelkLateTest(HZELK movie, int probeOnly) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m) return 0;
  const uint32_t now = HandleMilliseconds();
  SetClockBase(m, now);
  if (m->frameRate != 0) {
    const int32_t lateness = FrameLateness(m, now);
    if (lateness >= 0 && int64_t(lateness) > int64_t(m->lateThreshold)) {
      if (HasTracks(m)) {
        if (lateness > kVeryLateMs) m->veryLate = 1;
        if (m->consecutiveSkips > kShownAfterSkips) {
          // Every fifth late frame in a row is shown anyway, so the picture never freezes.
          m->consecutiveSkips = 0;
          m->lastLateTest = kLateShown;
          return 0;
        }
        m->consecutiveSkips += 1;
        if (!probeOnly) {
          m->skippedBlits += 1;
          m->lastLateTest = kLateSkipped;
          m->frameSkipped = 1;
        }
        return 1;
      }
      // Without sound nothing needs the picture to catch up: the clock moves to the present.
      m->clockBaseTime = now;
      m->clockBaseFrame = m->framesDecoded - 1;
      m->pauseOffset = 0;
    }
  }
  m->lastLateTest = kLateShown;
  return 0;
}
