// The null sound back end: a device for every track at any rate that plays nothing. It never
// asks for sound (ready is 0), so the decoded PCM stays in the rings until the caller drains
// them with ZelkDrainSound; with no service thread feeding it, nothing else can take it first.
#include <cstring>

#include "sdk/decode/zelkmovie.h"
#include "zelk/zelk.h"

namespace {

int NullReady(AudioTrack*) {
  return 0;
}
int NullGetBuffer(AudioTrack*, void** dest, uint32_t* capacity) {
  *dest = nullptr;
  *capacity = 0;
  return 0;
}
int NullSubmit(AudioTrack*, uint32_t) {
  return 0;
}
void NullSetLevel(AudioTrack*, uint32_t) {}
int NullPause(AudioTrack*, int pause) {
  return pause != 0;
}
int NullOnOff(AudioTrack* track, int on) {
  track->deviceOn = on != 0;
  return static_cast<int>(track->deviceOn);
}
void NullClose(AudioTrack*) {}

int NullOpen(AudioTrack* track, uint32_t deviceRate, uint32_t bits, uint32_t channels, uint32_t,
             HZELK) {
  std::memset(static_cast<void*>(track), 0, sizeof(*track));
  track->deviceRate = deviceRate;
  track->bits = bits;
  track->channels = channels;
  track->deviceOn = 1;
  // The caller drains the rings between frames; a service thread would race it.
  track->serviceMode = 1;
  track->ops.ready = NullReady;
  track->ops.getBuffer = NullGetBuffer;
  track->ops.submit = NullSubmit;
  track->ops.setVolume = NullSetLevel;
  track->ops.setPan = NullSetLevel;
  track->ops.pause = NullPause;
  track->ops.onOff = NullOnOff;
  track->ops.close = NullClose;
  return 1;
}

ZelkSoundOpen NullSystem(void*) {
  return NullOpen;
}

}  // namespace

extern "C" int ZelkUseNullSound(void) {
  return ZelkSetSoundSystem(NullSystem, nullptr);
}
