// The PCM ring of one playing track. The frame decode is its only writer and moves only
// writePos; the sound pump is its only reader and moves only readPos. Each side publishes its
// position with one release store and reads the other's with an acquire load, so the bytes
// behind a position are complete when the other side sees it, without a lock.
//
// The playing-track record holds its ring as its first member.
#pragma once
#include <atomic>
#include <cstdint>

struct AudioDecoder;

struct AudioRing {
  uint8_t* writePos;     // may equal bufferEnd: the next write continues at bufferStart
  uint32_t bufferSize;   // ring bytes + 16, a multiple of 16
  uint8_t* bufferStart;  // 16-byte aligned; null marks a track that failed to open
  uint8_t* bufferEnd;    // bufferStart + bufferSize
  AudioDecoder* decoder;
  uint8_t* readPos;  // may equal bufferEnd, which means bufferStart
};

namespace zelk {

// The writer leaves this many bytes free so that a full ring never looks empty.
inline constexpr uint32_t kAudioRingGap = 16;

// The ring bytes a track's buffer hint asks for: hint × 5 ÷ 4, rounded up to 256.
inline constexpr uint64_t AudioRingBytesForHint(uint64_t hint) {
  return (hint * 5 / 4 + 255) / 256 * 256;
}

inline uint8_t* AudioRingLoad(uint8_t*& position) {
  return std::atomic_ref<uint8_t*>(position).load(std::memory_order_acquire);
}
inline void AudioRingPublish(uint8_t*& position, uint8_t* value) {
  std::atomic_ref<uint8_t*>(position).store(value, std::memory_order_release);
}

// Bytes between readPos and writePos.
inline uint32_t AudioRingBytesInUse(const uint8_t* writePos, const uint8_t* readPos,
                                    uint32_t bufferSize) {
  const int64_t used = writePos - readPos;
  return uint32_t(used < 0 ? used + bufferSize : used);
}

}  // namespace zelk
