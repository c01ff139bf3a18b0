/*
 * Combines the sample rate and flags into the format word, then derives the buffer hint from the
 * lead and the largest packet in 64-bit arithmetic. A hint whose ring would pass the two-second
 * limit is lowered to fit, and a ring still smaller than one packet ends in an exception.
 */
#include "sdk/encode/audio/audiotrackformat.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audioring.h"
#include "sdk/decode/zelkformat.h"

namespace zelk::enc {

namespace {

constexpr uint64_t kLeadMs = 750;

}  // namespace

uint32_t VariantFlags(AudioVariant variant) {
  return variant == AudioVariant::Dct ? kAudioVariantDct : 0;
}

TrackBuffer TrackBufferFor(const AudioEncoderConfig& config, uint32_t maxFrameSamples) {
  // Variant 1 (DCT) counts only with bit 31 clear; bit 31 marks variant 0 (real DFT).
  const uint32_t format = config.sampleRate | (config.channels == 2 ? kTrackStereo : 0) |
                          (config.bitsPerSample == 16 ? kTrack16Bit : 0) |
                          (config.variant == AudioVariant::Dct ? kTrackVariant1 : kTrackVariant0);

  const uint64_t bytesPerSecond = uint64_t(config.sampleRate) * config.channels * 2;
  const uint64_t largestPacket = uint64_t(maxFrameSamples) * config.channels * 2;
  // Counted at the track's own sample width, while the packet sizes are 16-bit: 44100 Hz stereo
  // gets 352800 bytes at 16 bits but 176400 at 8.
  const uint64_t limit =
      uint64_t(config.channels) * config.bitsPerSample * config.sampleRate * 2 / 8;
  const uint64_t largestRing = limit / 256 * 256;
  // For 44100 Hz stereo with 1768 sample frames at most, 132300 + 2 × 7072 = 146444 bytes, hence a
  // hint of 117156.
  const uint64_t wanted = bytesPerSecond * kLeadMs / 1000 + 2 * largestPacket;
  // The smallest hint whose ring holds `wanted`, else the largest whose ring stays in the limit.
  uint64_t hint = (wanted * 4 + 4) / 5;
  if (AudioRingBytesForHint(hint) > limit) hint = largestRing * 4 / 5;
  if (largestRing == 0)
    throw std::invalid_argument("sound at " + std::to_string(config.sampleRate) +
                                " Hz cannot play: two seconds of it take less than the 256 bytes "
                                "of the smallest track buffer");
  if (AudioRingBytesForHint(hint) < largestPacket)
    throw std::invalid_argument(
        "a video frame lasts too long for its sound to fit a track's buffer: " +
        std::to_string(largestPacket) + " bytes of sound per frame, at most " +
        std::to_string(largestRing) + " fit");
  return {format, uint32_t(hint)};
}

}  // namespace zelk::enc
