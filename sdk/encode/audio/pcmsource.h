// Where an audio encoder takes its sound from: interleaved signed 16-bit samples.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zelk::enc {

class PcmSource {
 public:
  virtual ~PcmSource() = default;
  // Up to `frames` sample frames (frames × channels samples) into out. Returns the frames given;
  // fewer than asked only at the end of the sound, 0 once it is over.
  virtual size_t Read(int16_t* out, size_t frames) = 0;
};

}  // namespace zelk::enc
