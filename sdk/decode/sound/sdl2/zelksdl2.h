// The SDL2 sound back end: the sound output contract on SDL's audio device, the default on
// Linux. Each track opens its own device and feeds it through SDL's queue (no callback).
//
// What differs from the Windows back ends: the device queue is SDL's, so ready asks SDL how much
// is still queued instead of polling buffer flags or cursors; volume, pan and the speaker matrix
// (two speakers: left and right) are applied to the samples in software; latencyMs is the
// duration of the device buffer that SDL obtained, so the silence lead at a restart leaves room
// for it; the playing rate is measured from the bytes the device really consumed.
#pragma once
#include <cstdint>

#include "sdk/decode/sound/audiotrack.h"
#include "sdk/decode/sound/ratetracker.h"

namespace zelk {

// The SDL functions the back end uses, so that a test can put a scripted device behind them.
struct Sdl2Calls {
  int (*init)();  // 1 when SDL's audio subsystem works
  // Opens a device playing signed 16-bit little-endian (bits 16) or unsigned 8-bit samples; the
  // device id, or 0. *obtainedSamples: the device buffer's length in sample frames.
  uint32_t (*open)(uint32_t rate, uint32_t bits, uint32_t channels, uint32_t samples,
                   uint32_t* obtainedSamples);
  void (*pause)(uint32_t device, int pause);
  int (*queue)(uint32_t device, const void* data, uint32_t bytes);  // 1 on success
  uint32_t (*queued)(uint32_t device);  // bytes still waiting in the device queue
  void (*clear)(uint32_t device);
  void (*close)(uint32_t device);
  uint32_t (*milliseconds)();
};

// The real SDL functions (zelksdl2calls.cpp).
const Sdl2Calls* Sdl2SystemCalls();
// Replaces the calls (null: the real ones again). For tests.
void SetSdl2Calls(const Sdl2Calls* calls);

// Private fields of a track in the record's back-end area.
struct Sdl2Track {
  uint32_t device;  // 0 while off
  uint32_t volume;  // 0 ... 0x10000
  uint32_t pan;     // 0 ... 0x10000
  uint32_t started;
  uint32_t paused;
  uint32_t bufferBytes;     // one device buffer: 50 ms rounded up to 32 bytes
  uint32_t queueBytes;      // the most the device queue holds: 8 buffers
  uint32_t startThreshold;  // 200 ms, at most the whole movie's sound
  uint32_t movieBytes;
  uint32_t submittedBytes;  // since the last (re)start
  uint32_t queuedTotal;     // bytes handed to the device queue since the device opened
  uint32_t consumedTotal;   // of those, bytes the device took
  uint32_t matrixSet;
  float matrix[16];  // [speaker][channel]
  uint8_t* staging;  // the buffer get buffer hands out
  RateTracker rate;
};
static_assert(sizeof(Sdl2Track) <= kAudioBackEndAreaSize, "back-end area too small");

ZelkSoundOpen Sdl2Install(void* ignored);

}  // namespace zelk
