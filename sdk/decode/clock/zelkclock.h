// The playback clock's shared pieces: the handle's millisecond source, the clock base and the
// frame's lateness against its due time.
#pragma once
#include <cstdint>

struct ZelkMovie;

namespace zelk {

// lastLateTest: the late test's answer for the current frame.
inline constexpr uint32_t kLateUntested = 0;
inline constexpr uint32_t kLateShown = 1;  // on time, or shown anyway
inline constexpr uint32_t kLateSkipped = 2;

using MillisecondSource = uint32_t (*)();

// Every time the handle reads (clock, statistics, the IO record's Milliseconds callback) comes
// from here, so that tests can drive time. Defaults to NuvMilliseconds.
uint32_t HandleMilliseconds();
// Replaces the source for the whole process; null puts NuvMilliseconds back.
void SetHandleClock(MillisecondSource source);

// When the clock is unset (clockBaseTime 0): the last finished decode is taken as on time `now`.
void SetClockBase(ZelkMovie* movie, uint32_t now);

// Milliseconds by which the current decode count is behind its due time at `now`; negative when
// early. Needs frameRate != 0.
int32_t FrameLateness(const ZelkMovie* movie, uint32_t now);

}  // namespace zelk
