// The DirectSound back end: one looping secondary buffer of 600 ms per track, fed by polling its
// play and write cursors; gaps and running low are filled with silence and reported as an
// underrun. The arithmetic is portable; DSOUND.DLL is reached through DsCalls (win32/), so that a
// test can put a scripted device behind it on any system.
#pragma once
#include <cstdint>

#include "sdk/decode/sound/audiotrack.h"
#include "sdk/decode/sound/ratetracker.h"

namespace zelk {

inline constexpr int32_t kDsBufferLost = int32_t(0x88780096);  // DSERR_BUFFERLOST

struct DsCalls {
  int (*load)();      // loads DSOUND.DLL once (no error box) and finds "DirectSoundCreate"
  void* (*create)();  // DirectSoundCreate with the default device; null on failure
  int (*setCooperativeLevel)(void* object);  // priority level for the program's window
  void (*releaseObject)(void* object);
  void* (*createPrimary)(void* object);  // the primary buffer or null
  void (*setPrimaryFormat)(void* primary, uint32_t rate, uint32_t bits, uint32_t channels);
  // A secondary buffer with frequency, pan and volume control, global focus and the accurate
  // play cursor; null on failure.
  void* (*createBuffer)(void* object, uint32_t bytes, uint32_t rate, uint32_t bits,
                        uint32_t channels);
  void (*getPosition)(void* buffer, uint32_t* play, uint32_t* write);
  int32_t (*lock)(void* buffer, uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                  void** second, uint32_t* secondBytes);  // 0 or an error
  void (*unlock)(void* buffer, void* first, uint32_t firstBytes, void* second,
                 uint32_t secondBytes);
  int32_t (*play)(void* buffer);  // looping; 0 or an error
  int (*stop)(void* buffer);      // 1 on success
  int (*isPlaying)(void* buffer);
  void (*setCurrentPosition)(void* buffer, uint32_t offset);
  void (*setFrequency)(void* buffer, uint32_t rate);
  void (*setPan)(void* buffer, int32_t pan);        // -10000 ... 10000
  void (*setVolume)(void* buffer, int32_t volume);  // hundredths of a decibel, -10000 ... 0
  void (*restore)(void* buffer);
  void (*releaseBuffer)(void* buffer);
  uint32_t (*processorCount)();
  uint32_t (*milliseconds)();
  void (*sleep)(uint32_t ms);
};

// The real DirectSound calls; null where the back end is not built.
const DsCalls* DsSystemCalls();
// Replaces the calls and forgets the process-wide state (null: the real calls again). For tests.
void SetDsCalls(const DsCalls* calls);

// Private fields of a track in the record's back-end area.
struct DsTrack {
  void* buffer;
  uint32_t bufferBytes;  // 600 ms rounded up to 1024 bytes
  uint32_t chunkBytes;   // 50 ms rounded up to 256 bytes
  uint32_t rate, bits, channels;
  uint32_t volume;  // 0 ... 0x7FFF
  uint32_t pan;     // 0 ... 0x10000
  uint32_t playing;
  uint32_t paused;
  uint32_t writeOffset;
  uint32_t freeBytes;  // what get buffer may lock now
  uint32_t startFill;  // the first fill: the whole movie's sound, at most the buffer
  uint32_t writeCursor, playCursor;
  uint32_t lowThreshold;  // 70% of the buffer
  uint32_t lastPollTime;
  uint32_t gapLimit;  // 420 ms
  uint32_t trackRate;
  RateTracker rate_;
  void* lockFirst;
  uint32_t lockFirstBytes;
  void* lockSecond;
  uint32_t lockSecondBytes;
};
static_assert(sizeof(DsTrack) <= kAudioBackEndAreaSize, "back-end area too small");

// existing: an IDirectSound object the application wants used, or null to make one.
ZelkSoundOpen DsInstall(void* existing);

}  // namespace zelk
