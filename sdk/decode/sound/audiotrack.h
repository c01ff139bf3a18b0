// A playing sound track and the record of operations its output device fills. Sound back ends
// include this header only: they see the track, never the whole movie record.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/decode/audio/audioring.h"
#include "zelk/zelk.h"

// Operation slots of a track's output device, filled by the sound back end's open.
struct AudioTrackOps {
  int (*ready)(AudioTrack* track);
  int (*getBuffer)(AudioTrack* track, void** dest, uint32_t* capacity);
  int (*submit)(AudioTrack* track, uint32_t bytes);
  void (*setVolume)(AudioTrack* track, uint32_t volume);
  void (*setPan)(AudioTrack* track, uint32_t pan);
  int (*pause)(AudioTrack* track, int pause);
  int (*onOff)(AudioTrack* track, int on);
  void (*close)(AudioTrack* track);
  void (*setSpeakerVolumes)(AudioTrack* track, const float* matrix, uint32_t count);
};

inline constexpr size_t kAudioBackEndAreaSize = 256;

// One playing sound track: its PCM ring, its decoder and its output device.
struct ZelkAudioTrack {
  AudioRing ring;       // the frame decode writes it, the pump reads it
  uint32_t sampleRate;  // the track's stored rate
  uint32_t deviceRate;  // set by the back end from here on
  uint32_t bits;
  uint32_t channels;
  uint32_t lowWater;
  uint32_t deviceOn;
  uint32_t latencyMs;
  uint32_t rateFactor;  // 16.16
  int32_t endFrame;     // the frame at which the movie's last 0.75 s begin
  uint32_t primeBytes;
  uint32_t serviceMode;  // first track only: 0 = sound thread feeds it, 1 = the playback calls
  uint32_t underrun;
  uint32_t eightBit;
  alignas(16) unsigned char backEndArea[kAudioBackEndAreaSize];
  AudioTrackOps ops;
};

namespace zelk {

// What a back end may learn about the movie its track belongs to (the library fills these in):
// the playing tracks in playing order, and the output device's channel count that speaker
// routing (ZelkSetSpeakerVolumes) works with.
AudioTrack* MoviePlayingTracks(HZELK movie, uint32_t* count);
void SetMovieOutputChannels(HZELK movie, uint32_t channels);

}  // namespace zelk
