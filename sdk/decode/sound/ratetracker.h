// Measuring a device's real playing rate from the bytes it takes over time, so that the picture
// can follow the sound (the track's rateFactor). Shared by the back ends that measure.
#pragma once
#include <cstdint>

#include "sdk/decode/sound/audiotrack.h"

namespace zelk {

struct RateTracker {
  uint32_t startTime;     // when playback started
  uint32_t measureStart;  // 0 = not measuring
  uint32_t measuredBytes;
  uint32_t measuredRate;  // smoothed, samples per second
};

// When measuring begins after the start, and how long it runs before the rate is evaluated.
struct RateTrackerRules {
  uint32_t startAfterMs;
  uint32_t evaluateAfterMs;
};

// Counts `bytes` the device took (or was given) at `now`; once there is enough to go on, moves
// the measured rate 1/64 of the way towards what was seen and sets the track's rateFactor.
void RateTrackerFeed(RateTracker* tracker, const RateTrackerRules& rules, AudioTrack* track,
                     bool started, uint32_t bytes, uint32_t now);
// Forgets the measurement (after a resume or a new device): the rate is nominal again.
void RateTrackerReset(RateTracker* tracker, AudioTrack* track);

}  // namespace zelk
