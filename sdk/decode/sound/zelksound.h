// The movie's side of sound: choosing, sizing and opening its playing tracks at the open, and
// pausing and closing them at the close. The back end is chosen with ZelkSetSoundSystem.
#pragma once
#include <cstdint>

#include "sdk/decode/zelkmovie.h"

namespace zelk {

// Pieces of the sound path that live in other parts of the library: the tracks' audio decoder
// and the sound service thread. The library's own decoder is installed from the start; the
// other slots stay null until a part installs them: without a service thread the tracks are fed
// from the playback calls. A track without a decoder cannot play.
struct SoundParts {
  uint32_t (*decoderSize)(uint32_t rate, uint32_t channels, uint32_t variantFlags);
  AudioDecoder* (*decoderInit)(uint32_t rate, void* memory, uint32_t channels,
                               uint32_t variantFlags);
  int (*serviceStart)();                      // 1 when the service thread runs for one more user
  void (*serviceRelease)(int stopIfLast);     // one user less; stops the thread when asked
  void (*serviceWake)();                      // wakes the thread if it runs
  void (*pump)(ZelkMovie* movie);             // moves the tracks' sound into their devices
  int (*setOnOff)(ZelkMovie* movie, int on);  // switches every track's device; 1 if one is on
};
// The parts in place at start-up: the library's audio decoder and sound service.
SoundParts DefaultSoundParts();
void InstallSoundParts(const SoundParts& parts);

// The per-track open function of the chosen back end; null when none. Call under the global
// sound lock.
ZelkSoundOpen InstalledTrackOpen();
// Changes the process-wide count of open tracks. Call under the global sound lock.
void AddOpenTrackCount(int32_t delta);

inline bool SoundOnServiceThread(const ZelkMovie* m) {
  return m->playingTrackCount != 0 && m->tracks[0].serviceMode == 0;
}
inline bool SoundOnCallerThread(const ZelkMovie* m) {
  return m->playingTrackCount != 0 && m->tracks[0].serviceMode == 1;
}

// Open: selects the requested tracks, allocates their rings and decoders in one block and opens
// each through the back end, dropping those that cannot play. The movie opens without sound
// when none can.
void OpenSoundTracks(ZelkMovie* movie, const uint32_t* requestIds, uint32_t requestCount);
// End of the open: lets the service thread feed the new tracks at once.
void WakeSoundService(ZelkMovie* movie);
// Feeds the tracks from the caller's thread when they are not served by the thread.
void ServiceSoundOnCaller(ZelkMovie* movie);
// Switches the tracks' devices off (emptying their rings) or on; 1 when a device is on
// afterwards. Restarting the sound is off then on.
int SetSoundOnOff(ZelkMovie* movie, int on);

// The library's own parts behind SoundParts. PumpSound moves available sound of every playing
// track into its device; it takes the movie's sound lock without waiting (and does nothing when
// it is busy) unless the tracks are fed from the playback calls. SoundOnOff switches every
// track's device under the sound lock.
void PumpSound(ZelkMovie* movie);
int SoundOnOff(ZelkMovie* movie, int on);
// Moves the read position back so that the ring holds at least primeBytes, the added bytes
// silent. Call with the device off, under the movie's sound lock when the service feeds it.
void AudioTrackPrefillSilence(AudioTrack* track);

// Close, in this order: pause every track; (after the movie left the service list) wait until
// no service pass is inside the movie; close the tracks and free their block; give up the
// movie's use of the service thread.
void PauseSoundTracks(ZelkMovie* movie);
void WaitSoundServiceOut(ZelkMovie* movie);
void CloseSoundTracks(ZelkMovie* movie);
void ReleaseSoundService(ZelkMovie* movie);

}  // namespace zelk
