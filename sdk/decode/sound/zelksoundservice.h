// The process-wide sound service: the "Zelk Snd" thread that wakes every 13 ms and moves sound
// from the rings of every movie on the service list into their devices.
#pragma once
#include <cstdint>

namespace zelk {

inline constexpr uint32_t kSoundTickMs = 13;
inline constexpr uint32_t kSoundBusyRetryMs = 2;
inline constexpr uint32_t kSoundSleepForever = 0xFFFFFFFFu;

// One more user of the thread, starting it when it is not running; 1 on success.
int SoundServiceStart();
// One user less; the last one stops the thread when stopIfLast, else lets it sleep until woken.
void SoundServiceRelease(int stopIfLast);
// Ends the thread and waits for it.
void SoundServiceStop();
// Wakes the thread at once, if it runs.
void SoundServiceWake();
// One pass over the service list; returns the stop flag. The thread's body, callable by tests.
int SoundServiceTick();

// For tests: the wait before the next tick, whether the thread runs, and its user count.
uint32_t SoundServiceIntervalMs();
void SetSoundServiceIntervalMs(uint32_t ms);
bool SoundServiceRunning();
uint32_t SoundServiceUsers();

}  // namespace zelk
