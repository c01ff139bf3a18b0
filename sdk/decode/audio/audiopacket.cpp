#include "sdk/decode/audio/audiopacket.h"

#include <algorithm>
#include <cstring>

#include "sdk/decode/audio/audioblock.h"
#include "sdk/decode/audio/audiodecoder.h"

namespace zelk {

namespace {

inline uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Floats of the scratch area: the largest block (4096 floats, 16 KiB).
constexpr uint32_t kScratchFloats = 4096;

}  // namespace

void ZelkDecodeTrackPacket(AudioRing& ring, const uint8_t* packet, uint32_t length,
                           const uint8_t* lowBound, const uint8_t* highBound) {
  // The packet's own length word must lie inside it and the packet inside the frame packet.
  const auto at = reinterpret_cast<uintptr_t>(packet);
  if (at < reinterpret_cast<uintptr_t>(lowBound) || at > reinterpret_cast<uintptr_t>(highBound))
    return;
  if (length < 4 || length > size_t(highBound - packet)) return;
  // The low 4 bits of the PCM byte count are not used.
  uint32_t remaining = LoadWord(packet) & ~15u;
  if (remaining == 0) return;

  AudioDecoder& decoder = *ring.decoder;
  const uint8_t* data = packet + 4;
  const uint8_t* const end = packet + length;
  alignas(16) float scratch[kScratchFloats];
  uint8_t* writePos = AudioRingLoad(ring.writePos);  // only this writer moves it
  const uint32_t newBytes = decoder.blockBytes - decoder.overlapBytes;
  do {
    const uint32_t used =
        AudioRingBytesInUse(writePos, AudioRingLoad(ring.readPos), ring.bufferSize);
    uint32_t free = (ring.bufferSize - used) & ~15u;
    // Keep the gap whenever there is room for it; writing into the last 16 bytes could make a
    // full ring equal to an empty one.
    free = free >= kAudioRingGap ? free - kAudioRingGap : 0;
    const uint32_t contiguous = std::min(uint32_t(ring.bufferEnd - writePos), free);

    // The floats take twice the bytes of the PCM and the conversion stores behind its reads, so
    // with room for the floats the whole block is decoded in place in the ring.
    const bool intoRing = contiguous >= decoder.blockBytes;
    float* work =
        contiguous >= 2 * decoder.blockBytes ? reinterpret_cast<float*>(writePos) : scratch;
    int16_t* dest =
        intoRing ? reinterpret_cast<int16_t*>(writePos) : reinterpret_cast<int16_t*>(scratch);

    const bool exhausted = end - data < 4;  // the block reads nothing: it decodes to silence
    data += AudioDecodeBlock(decoder, data, end, work, dest,
                             decoder.firstBlock ? 0 : decoder.overlapShift);
    decoder.firstBlock = 0;

    uint32_t n = std::min(newBytes, remaining);
    remaining -= n;
    n = std::min(n, free);  // the rest does not fit: dropped
    if (intoRing) {
      writePos += n;
    } else if (n <= contiguous) {
      std::memcpy(writePos, scratch, n);
      writePos += n;
    } else {
      const auto* bytes = reinterpret_cast<const uint8_t*>(scratch);
      std::memcpy(writePos, bytes, contiguous);
      std::memcpy(ring.bufferStart, bytes + contiguous, n - contiguous);
      writePos = ring.bufferStart + (n - contiguous);
    }
    AudioRingPublish(ring.writePos, writePos);
    // With the data used up and no room left, every further block is silence that would be
    // dropped, and after one such block the held tail is settled. A damaged byte count can ask
    // for gigabytes of it; stop here instead of decoding it all.
    if (exhausted && free == 0) break;
  } while (remaining != 0);
}

const uint8_t* ZelkDecodeAudioPackets(const AudioTrackSet& tracks, bool decodeSound,
                                      const uint8_t* audioStart, const uint8_t* lowBound,
                                      const uint8_t* highBound) {
  // Positions are compared as integers: a damaged length may point far outside the packet.
  const auto low = reinterpret_cast<uintptr_t>(lowBound);
  const auto high = reinterpret_cast<uintptr_t>(highBound);
  uintptr_t p = reinterpret_cast<uintptr_t>(audioStart);
  for (uint32_t track = 0; track < tracks.trackCount; ++track) {
    if (p < low || p > high || high - p < 4) break;
    const uint32_t length = LoadWord(reinterpret_cast<const uint8_t*>(p));
    p += 4;
    if (decodeSound && length != 0) {
      const uint32_t* slot =
          std::find(tracks.playingTracks, tracks.playingTracks + tracks.playingTrackCount, track);
      if (slot != tracks.playingTracks + tracks.playingTrackCount)
        ZelkDecodeTrackPacket(tracks.Ring(uint32_t(slot - tracks.playingTracks)),
                              reinterpret_cast<const uint8_t*>(p), length, lowBound, highBound);
    }
    p += length;
  }
  return reinterpret_cast<const uint8_t*>(p);
}

}  // namespace zelk
