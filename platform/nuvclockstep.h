// One step of the millisecond clock, apart from the clock reads so that jumps can be replayed.
#pragma once
#include <cstdint>

struct NuvClockState {
  uint32_t base;      // precise mode: correction added to the precise reading; coarse mode: start
  uint32_t last;      // last value returned
  uint32_t lastTick;  // coarse reading that went with `last`
  bool coarseOnly;    // run on the coarse clock alone
};

// The precise clock drifting this far from the coarse one is taken as a jump of the precise clock.
inline constexpr int32_t kNuvClockMaxDrift = 200;
// A step larger than this (as an unsigned difference) would be a step backwards.
inline constexpr uint32_t kNuvClockBackwards = 0xC0000000u;

// First call: the clock starts at 0.
constexpr uint32_t NuvClockStart(NuvClockState* s, bool coarseOnly, uint32_t tick) {
  *s = NuvClockState{coarseOnly ? tick : 0u, 0u, tick, coarseOnly};
  return 0;
}

// `precise`: milliseconds of the precise clock since the first call (unused in coarse mode);
// `tick`: the coarse clock in milliseconds. Returns the clock value, never below the last one.
constexpr uint32_t NuvClockStep(NuvClockState* s, uint32_t precise, uint32_t tick) {
  uint32_t candidate;
  if (s->coarseOnly) {
    candidate = tick - s->base;
  } else {
    candidate = precise + s->base;
    const int32_t drift = static_cast<int32_t>((tick - s->lastTick) - (candidate - s->last));
    if (drift > kNuvClockMaxDrift || drift < -kNuvClockMaxDrift) {
      s->base += static_cast<uint32_t>(drift);
      candidate += static_cast<uint32_t>(drift);
    }
  }
  if (candidate - s->last > kNuvClockBackwards) return s->last;
  s->last = candidate;
  s->lastTick = tick;
  return candidate;
}
