// Switching a movie's sound off and on, and routing a playing track to chosen speakers.
#include <algorithm>

#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkglobal.h"

namespace zelk {

int SoundOnOff(ZelkMovie* m, int on) {
  const bool wasOn = m->soundOn != 0;
  int result = 0;
  bool locked = false;
  for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
    AudioTrack* t = &m->tracks[k];
    if (!t->ops.onOff) continue;
    if (!locked && m->tracks[0].serviceMode == 0) {
      TakeLock(&m->soundLock);
      locked = true;
    }
    if (t->ops.onOff(t, on ? 1 : 0)) {
      result = 1;
      if (!wasOn) {
        // The playback clock restarts from the current frame.
        m->soundOn = 1;
        m->clockBaseTime = 0;
        m->pauseOffset = 0;
      }
    } else if (wasOn) {
      AudioRingPublish(t->ring.writePos, t->ring.bufferStart);
      AudioRingPublish(t->ring.readPos, t->ring.bufferStart);
      // A movie at its start that has not shown frame 1 yet plays its sound from the start.
      if (!(m->frameNum == 1 && m->lastDecodedFrame != 1)) AudioTrackPrefillSilence(t);
      m->soundOn = 0;
    }
  }
  if (locked) ReleaseLock(&m->soundLock);
  return result;
}

AudioTrack* MoviePlayingTracks(HZELK movie, uint32_t* count) {
  ZelkMovie* m = MovieOf(movie);
  *count = m->playingTrackCount;
  return m->tracks;
}

void SetMovieOutputChannels(HZELK movie, uint32_t channels) {
  MovieOf(movie)->outputChannels = channels;
}

}  // namespace zelk

using namespace zelk;

extern "C" int ZelkSetSoundOnOff(HZELK movie, int on) {
  return movie ? SetSoundOnOff(MovieOf(movie), on) : 0;
}

extern "C" int32_t ZelkFindPlayingTrack(HZELK movie, uint32_t trackId) {
  if (!movie) return -1;
  const ZelkMovie* m = MovieOf(movie);
  for (uint32_t k = 0; k < m->playingTrackCount; ++k)
    if (ColumnWord(m->trackIds, m->playingTracks[k]) == trackId) return static_cast<int32_t>(k);
  return -1;
}

extern "C" void ZelkSetSpeakerVolumes(HZELK movie, uint32_t trackId, const uint32_t* speakers,
                                      uint32_t count) {
  if (!movie || (count && !speakers)) return;
  ZelkMovie* m = MovieOf(movie);
  const int32_t k = ZelkFindPlayingTrack(movie, trackId);
  if (k < 0) return;
  AudioTrack* t = &m->tracks[k];
  if (!t->ops.setSpeakerVolumes) return;
  // [speaker][channel]: a stereo track sends its channels to the listed speakers alternately.
  constexpr uint32_t kMaxSpeakers = 8;
  float matrix[kMaxSpeakers * 2] = {};
  const uint32_t stride = t->channels == 2 ? 2 : 1;
  const uint32_t entries = std::min(count, kMaxSpeakers);
  for (uint32_t i = 0; i < entries; ++i)
    if (speakers[i] < kMaxSpeakers) matrix[speakers[i] * stride + (i % stride)] = 1.0f;
  uint32_t n = std::max(entries, kMaxSpeakers);
  if (m->outputChannels != 0 && m->outputChannels < n) n = m->outputChannels;
  t->ops.setSpeakerVolumes(t, matrix, n);
}
