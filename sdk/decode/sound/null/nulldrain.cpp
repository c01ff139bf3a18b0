// Draining the rings of a movie on the null back end into the caller's sink.
#include "sdk/decode/audio/audioring.h"
#include "sdk/decode/zelkmovie.h"
#include "zelk/zelk.h"

namespace {

// Hands [readPos, writePos) to the sink, in two pieces when it wraps at bufferEnd.
void DrainRing(AudioRing& ring, uint32_t track, ZelkSoundSink sink, void* context) {
  if (!ring.bufferStart) return;
  uint8_t* const write = zelk::AudioRingLoad(ring.writePos);
  uint8_t* read = ring.readPos == ring.bufferEnd ? ring.bufferStart : ring.readPos;
  if (read > write) {
    sink(context, track, read, static_cast<uint32_t>(ring.bufferEnd - read));
    read = ring.bufferStart;
  }
  if (read < write) sink(context, track, read, static_cast<uint32_t>(write - read));
  zelk::AudioRingPublish(ring.readPos, write);
}

}  // namespace

extern "C" void ZelkDrainSound(HZELK movie, ZelkSoundSink sink, void* context) {
  if (!movie || !sink) return;
  ZelkMovie* m = zelk::MovieOf(movie);
  // A ring that a service thread reads has a reader already.
  if (m->playingTrackCount == 0 || m->tracks[0].serviceMode != 1) return;
  for (uint32_t k = 0; k < m->playingTrackCount; ++k)
    DrainRing(m->tracks[k].ring, k, sink, context);
}
