// The waveOut sound back end: eight 50 ms buffers per track on the Windows wave-output device,
// started once 200 ms are collected; finished buffers are found by polling their done flags.
// The arithmetic is portable; the Windows calls come through WaveOutCalls (win32/), so that a
// test can put a scripted device behind them on any system.
#pragma once
#include <cstdint>

#include "sdk/decode/sound/audiotrack.h"
#include "sdk/decode/sound/ratetracker.h"

namespace zelk {

// The layout of the system's WAVEHDR, which the Windows calls use as it stands.
struct WaveHeader {
  char* data;
  uint32_t bufferLength;
  uint32_t bytesRecorded;
  uintptr_t user;
  uint32_t flags;  // kWaveHeaderDone once the device has played the buffer
  uint32_t loops;
  WaveHeader* next;
  uintptr_t reserved;
};
inline constexpr uint32_t kWaveHeaderDone = 1;
inline constexpr uint32_t kWaveBuffers = 8;

struct WaveOutCalls {
  // Opens the wave mapper for PCM in that format, without a callback; the device or null.
  void* (*open)(uint32_t rate, uint32_t bits, uint32_t channels);
  void (*prepare)(void* device, WaveHeader* header);
  void (*write)(void* device, WaveHeader* header);
  void (*pause)(void* device);
  void (*restart)(void* device);
  void (*reset)(void* device);
  void (*unprepare)(void* device, WaveHeader* header);
  void (*close)(void* device);
  void (*setVolume)(void* device, uint32_t leftRight);  // left in the low 16 bits
  uint32_t (*milliseconds)();
};

// The real waveOut functions; null where the back end is not built.
const WaveOutCalls* WaveOutSystemCalls();
// Replaces the calls (null: the real ones again). For tests.
void SetWaveOutCalls(const WaveOutCalls* calls);

// Private fields of a track in the record's back-end area.
struct WaveOutTrack {
  uint32_t volume;  // 0 ... 0x7FFF
  uint32_t pan;     // 0 ... 0x10000
  uint32_t started;
  uint32_t paused;
  int32_t current;  // buffer handed out by get buffer, -1 = none
  int32_t last;     // buffer submitted last, -1 = none
  uint32_t submittedBytes;
  uint32_t startThreshold;
  uint32_t movieBytes;
  uint32_t bufferBytes;
  RateTracker rate;  // startTime, measureStart, measuredBytes, measuredRate
  void* device;      // null when closed
  WaveHeader** headers;
  uint8_t* data;  // the 8 buffers, then the 8 header pointers, then the 8 headers
};
static_assert(sizeof(WaveOutTrack) <= kAudioBackEndAreaSize, "back-end area too small");

// The installer; the argument is ignored. Null when waveOut does not exist here.
ZelkSoundOpen WaveOutInstall(void* ignored);

}  // namespace zelk
