// The track table words of an encoded sound track: its format word (column B) and its buffer
// hint (column A).
#pragma once
#include <cstdint>

#include "sdk/encode/audio/audioencoder.h"

namespace zelk::enc {

inline constexpr uint32_t kAudioMaxSampleRate = 65535;  // the format word holds 16 bits of rate

// The decoder's set-up flags for a variant.
uint32_t VariantFlags(AudioVariant variant);

struct TrackBuffer {
  uint32_t formatWord;
  uint32_t bufferHint;
};

// The open makes a track's ring (hint × 5 ÷ 4) rounded up to 256 bytes and refuses a ring of more
// than two seconds of sound (at the track's sample width). When the sound restarts the sound
// service first fills the ring with 750 ms of silence, so the hint asks for that lead and room
// for two of the largest packets behind it, or as much of it as the two seconds allow. Throws
// std::invalid_argument when not even one packet would fit (frames of more than a second or so,
// or sound below 64 Hz, 128 Hz at 8 bits, of which no ring the open accepts holds anything).
TrackBuffer TrackBufferFor(const AudioEncoderConfig& config, uint32_t maxFrameSamples);

}  // namespace zelk::enc
