// How much sound each video frame's packet carries: rate × frameRateDiv / frameRate sample
// frames, the fraction carried on to the next frame: the total after any frame is the number of
// whole sample frames up to that frame's end, rounded to the nearest multiple of 16 PCM bytes
// (the unit of decodedBytes: 8 mono or 4 stereo sample frames).
#pragma once
#include <cstdint>

namespace zelk::enc {

class AudioFrameSplit {
 public:
  // rate, frameRate and frameRateDiv nonzero; channels 1 or 2.
  AudioFrameSplit(uint32_t rate, uint32_t channels, uint32_t frameRate, uint32_t frameRateDiv);

  // Sample frames of the next video frame (a multiple of the unit, possibly 0).
  uint32_t Next();
  // What Next will return, without moving on.
  uint32_t Peek() const;
  // No frame carries more than this.
  uint32_t MaxFrameSamples() const { return maxFrameSamples_; }
  uint32_t unit() const { return unit_; }

 private:
  struct Step {
    uint64_t exact;      // whole sample frames up to the end of the frame
    uint64_t remainder;  // the fraction, in units of 1 / frameRate
    uint64_t rounded;    // exact rounded to the unit
  };
  Step StepAfter() const;

  uint64_t perFrame_;  // rate × frameRateDiv: sample frames per frame, times frameRate
  uint64_t frameRate_;
  uint32_t unit_;
  uint32_t maxFrameSamples_;
  uint64_t exact_ = 0, remainder_ = 0, rounded_ = 0;
};

}  // namespace zelk::enc
