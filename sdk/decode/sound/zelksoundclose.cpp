// The sound part of the close.
#include "platform/nuvmem.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkglobal.h"

namespace zelk {

// The service thread may be feeding the tracks at the same time, so their devices change under
// the movie's sound lock.
void PauseSoundTracks(ZelkMovie* m) {
  if (m->playingTrackCount == 0) return;
  const bool locked = SoundOnServiceThread(m);
  if (locked) TakeLock(&m->soundLock);
  for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
    AudioTrack* track = &m->tracks[k];
    if (track->ops.pause) track->ops.pause(track, 1);
  }
  if (locked) ReleaseLock(&m->soundLock);
}

// Once the movie is off the service list, holding both locks once proves that no service pass
// is still inside it.
void WaitSoundServiceOut(ZelkMovie* m) {
  if (!SoundOnServiceThread(m)) return;
  TakeListAndMovieLock(&m->soundLock);
  ReleaseListAndMovieLock(&m->soundLock);
}

void CloseSoundTracks(ZelkMovie* m) {
  if (m->playingTrackCount != 0) {
    NuvLock* lock = &Globals().sound;
    TakeLock(lock);
    for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
      AudioTrack* track = &m->tracks[k];
      if (track->ops.close) track->ops.close(track);
      AddOpenTrackCount(-1);
    }
    ReleaseLock(lock);
  }
  NuvFree(m->soundBufferBlock);
  m->soundBufferBlock = nullptr;
}

}  // namespace zelk
