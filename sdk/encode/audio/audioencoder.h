// The encoder of one sound track: 16-bit PCM in, one track packet per video frame out. Each
// packet carries the sound of its own frame's duration (rate × frameRateDiv / frameRate, the
// remainder carried from frame to frame so that the total stays exact) and says in its
// decodedBytes exactly how many PCM bytes it decodes to.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "sdk/encode/audio/pcmsource.h"

namespace zelk::enc {

enum class AudioVariant {
  Rdft,  // one real DFT over the interleaved channels
  Dct,   // one DCT per channel
};

inline constexpr uint32_t kAudioQualityMin = 1;
inline constexpr uint32_t kAudioQualityMax = 100;
inline constexpr uint32_t kAudioQualityDefault = 70;

struct AudioEncoderConfig {
  uint32_t sampleRate = 44100;  // 1 … 65535 Hz
  uint32_t channels = 2;        // 1 or 2
  uint32_t bitsPerSample = 16;  // of the source, 8 or 16: the track is marked to play at it
  AudioVariant variant = AudioVariant::Dct;
  uint32_t quality = kAudioQualityDefault;  // kAudioQualityMin (smallest) … kAudioQualityMax
  uint32_t frameRate = 25;                  // the video's frame rate, frameRate / frameRateDiv
  uint32_t frameRateDiv = 1;
};

class AudioEncoder {
 public:
  // Reads its sound from `source`, which must outlive the encoder. Throws std::invalid_argument,
  // naming the value, for a configuration the format cannot carry.
  AudioEncoder(const AudioEncoderConfig& config, PcmSource& source);
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // The track packet of the next video frame (its u32 decodedBytes and the blocks; a multiple of
  // 4 bytes). Once the source has run out the packets carry silence, so that the sound keeps its
  // place beside the video. Valid until the next call.
  std::span<const uint8_t> NextPacket();

  // The track's format word (track table column B) and its buffer hint (column A): the ring the
  // open sizes from the hint holds the largest packet and the lead of silence the sound service
  // puts ahead of it, within the two seconds a track may take.
  uint32_t FormatWord() const;
  uint32_t BufferHint() const;

  // Sample frames the next packet covers.
  uint32_t NextFrameSamples() const;
  // True once every sample of the source is in a packet given out.
  bool SourceDone() const;
  // Signal-to-noise ratio in dB of the decoded sound against the source, over the source's
  // samples packetised so far; +infinity when they decode exactly (silence included).
  double SignalToNoiseDb() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelk::enc
