// ZelkPause: pausing and resuming a movie keeps its clock where it stopped.
#include <cstdint>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/io/zelkiothread.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/stats/zelkstats.h"

extern "C" int ZelkPause(HZELK movie, int pause) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m) return 0;
  CloseBlitInterval(m, HandleMilliseconds());
  const uint32_t wasPaused = m->paused;
  const uint32_t paused = pause ? 1 : 0;
  m->lastFrameDoneTime = 0;  // the pause does not count as a slow frame
  m->paused = paused;

  // The sound thread may be feeding the tracks right now.
  const bool locked = SoundOnServiceThread(m);
  if (locked) TakeLock(&m->soundLock);
  for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
    AudioTrack* track = &m->tracks[k];
    if (track->ops.pause) track->ops.pause(track, static_cast<int>(paused));
  }
  const uint32_t now = HandleMilliseconds();
  if (paused && !wasPaused) m->pauseOffset = m->clockBaseTime ? now - m->clockBaseTime : 0;
  if (locked) ReleaseLock(&m->soundLock);
  ServiceSoundOnCaller(m);

  // An unset clock stays unset: it is set with the right frame count at the next opportunity.
  if (!paused && wasPaused && m->clockBaseTime) m->clockBaseTime = now - m->pauseOffset;
  ZelkWakeIoThread();
  return static_cast<int>(paused);
}
