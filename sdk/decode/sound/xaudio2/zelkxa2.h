// The XAudio2 sound back end: one source voice per track fed with a ring of 16 buffers of
// 62.5 ms; all tracks of a movie start together, and a track's channels can be routed to chosen
// speakers. The arithmetic is portable; the engine's calls come through Xa2Calls (win32/), so
// that a test can put a scripted engine behind them on any system.
#pragma once
#include <cstdint>

#include "sdk/decode/sound/audiotrack.h"

namespace zelk {

inline constexpr uint32_t kXa2Buffers = 16;

struct Xa2Calls {
  // Initialises COM for the thread, creates the engine by its class id and initialises it; the
  // engine or null.
  void* (*createEngine)();
  int (*createMasteringVoice)(void* engine);  // 1 on success
  uint32_t (*deviceChannels)(void* engine);   // output channels of device 0
  // A PCM source voice without pitch changes; null on failure.
  void* (*createSourceVoice)(void* engine, uint32_t rate, uint32_t bits, uint32_t channels);
  void (*submit)(void* voice, const void* data, uint32_t bytes);
  uint32_t (*buffersQueued)(void* voice);
  void (*start)(void* voice);
  void (*stop)(void* voice);
  void (*setChannelVolumes)(void* voice, uint32_t count, const float* volumes);
  void (*setOutputMatrix)(void* voice, uint32_t sourceChannels, uint32_t destChannels,
                          const float* matrix);
  void (*destroyVoice)(void* voice);
};

// The real engine calls; null where the back end is not built.
const Xa2Calls* Xa2SystemCalls();
// Replaces the calls and forgets the engine (null: the real calls again). For tests.
void SetXa2Calls(const Xa2Calls* calls);

// Private fields of a track in the record's back-end area.
struct Xa2Track {
  HZELK movie;
  uint32_t volume;  // 0 ... 0xFFFE
  uint32_t pan;     // 0 ... 0x10000
  uint32_t started;
  uint32_t paused;
  int32_t current;  // buffer handed out by get buffer, -1 = none
  int32_t last;     // buffer submitted last, -1 = none
  uint32_t submittedBytes;
  uint32_t startThreshold;
  uint32_t movieBytes;
  uint32_t bufferBytes;
  uint32_t destChannels;
  void* voice;  // null while off
  uint8_t* data;
  uint32_t matrixSet;
  float matrix[16];               // [speaker][channel]
  uint32_t lengths[kXa2Buffers];  // bytes submitted into each buffer while priming
};
static_assert(sizeof(Xa2Track) <= kAudioBackEndAreaSize, "back-end area too small");

// existing: an engine the application wants used, or null to create one.
ZelkSoundOpen Xa2Install(void* existing);

}  // namespace zelk
