// Moving decoded sound from a movie's rings into its devices, and the silence put ahead of the
// sound when it restarts.
#include <atomic>
#include <cstring>

#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkglobal.h"

namespace zelk {
namespace {

uint32_t LoadRelaxed(const uint32_t& field) {
  return std::atomic_ref<const uint32_t>(field).load(std::memory_order_relaxed);
}

uint8_t* Unwrapped(const AudioRing& ring, uint8_t* position) {
  return position == ring.bufferEnd ? ring.bufferStart : position;
}

// An 8-bit device takes unsigned bytes: each sample's high byte with its top bit inverted.
void CopyToDevice(uint8_t* dest, const uint8_t* src, uint32_t bytes, bool eightBit) {
  if (!eightBit) {
    std::memcpy(dest, src, bytes);
    return;
  }
  for (uint32_t i = 0; i < bytes / 2; ++i) dest[i] = src[2 * i + 1] ^ 0x80;
}

// Feeds one track until its device is full or its ring is (nearly) empty.
void PumpTrack(AudioTrack* t, uint32_t frameNum) {
  AudioRing& ring = t->ring;
  const bool nearEnd = int32_t(frameNum) > t->endFrame;
  const bool eightBit = t->eightBit != 0;
  while (t->ops.ready(t)) {
    uint8_t* const write = AudioRingLoad(ring.writePos);
    uint8_t* read = Unwrapped(ring, ring.readPos);
    const uint32_t used = AudioRingBytesInUse(write, read, ring.bufferSize);
    // Before the movie's last 0.75 s a little sound is kept back for the next frame's decode.
    if (used == 0 || (used <= t->lowWater && !nearEnd)) return;
    void* dest = nullptr;
    uint32_t capacity = 0;
    if (!t->ops.getBuffer(t, &dest, &capacity) || !dest) return;
    uint32_t n = eightBit ? capacity * 2 : capacity;
    if (n > used) n = used;
    if (eightBit) n &= ~1u;
    if (n == 0) return;

    uint8_t* out = static_cast<uint8_t*>(dest);
    const uint32_t first = static_cast<uint32_t>(ring.bufferEnd - read);
    if (n > first) {
      CopyToDevice(out, read, first, eightBit);
      CopyToDevice(out + (eightBit ? first / 2 : first), ring.bufferStart, n - first, eightBit);
      read = ring.bufferStart + (n - first);
    } else {
      CopyToDevice(out, read, n, eightBit);
      read += n;
    }
    AudioRingPublish(ring.readPos, read);
    t->ops.submit(t, eightBit ? n / 2 : n);
  }
}

}  // namespace

void PumpSound(ZelkMovie* m) {
  if (m->playingTrackCount == 0 || !m->tracks[0].ops.ready) return;
  if (LoadRelaxed(m->framesDecoded) == 0) return;
  const bool locked = m->tracks[0].serviceMode == 0;
  if (locked && !TryLock(&m->soundLock, 0)) return;
  const uint32_t frameNum = LoadRelaxed(m->frameNum);
  for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
    AudioTrack* t = &m->tracks[k];
    if (t->ops.ready) PumpTrack(t, frameNum);
  }
  if (locked) ReleaseLock(&m->soundLock);
}

void AudioTrackPrefillSilence(AudioTrack* t) {
  AudioRing& ring = t->ring;
  uint8_t* const oldRead = Unwrapped(ring, ring.readPos);
  const uint32_t used = AudioRingBytesInUse(ring.writePos, oldRead, ring.bufferSize);
  if (used >= t->primeBytes) return;
  const uint32_t deficit = t->primeBytes - used;
  const uint32_t before = static_cast<uint32_t>(oldRead - ring.bufferStart);
  uint8_t* newRead;
  if (deficit <= before) {
    newRead = oldRead - deficit;
    std::memset(newRead, 0, deficit);
  } else {
    newRead = ring.bufferEnd - (deficit - before);
    std::memset(ring.bufferStart, 0, before);
    std::memset(newRead, 0, deficit - before);
  }
  AudioRingPublish(ring.readPos, newRead);
}

}  // namespace zelk

extern "C" void ZelkPumpSound(HZELK movie) {
  if (movie) zelk::PumpSound(zelk::MovieOf(movie));
}
