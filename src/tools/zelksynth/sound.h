// The example's sound track: a short melody that wanders from left to right, a bass line on the
// right and a centred tick at every whole second, all with soft note envelopes.
#pragma once
#include <cstdint>
#include <span>

namespace zelksynth {

class SoundSynth {
 public:
  explicit SoundSynth(uint32_t sampleRate);
  // Interleaved stereo (left, right) for the frames from sample frame `first` on. Each sample
  // depends only on its position, so blocks may be rendered in any order.
  void Render(uint64_t first, std::span<int16_t> stereo) const;

 private:
  uint32_t rate_;
  uint32_t eighth_;  // samples per eighth note
};

}  // namespace zelksynth
