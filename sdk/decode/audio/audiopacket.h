// The audio part of a frame packet: one track packet per track of the file, each a length word
// and that many bytes. The packets of playing tracks are decoded into their tracks' rings.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdk/decode/audio/audioring.h"

namespace zelk {

// What the walk needs from the movie: its track count and the rings of its playing tracks.
struct AudioTrackSet {
  uint32_t trackCount;            // tracks of the file, all present in every frame packet
  const uint32_t* playingTracks;  // file indices of the playing tracks
  uint32_t playingTrackCount;
  AudioRing* firstRing;  // the ring of playing slot 0
  size_t ringStride;     // bytes from one slot's ring to the next (the size of the track record)

  AudioRing& Ring(uint32_t slot) const {
    return *reinterpret_cast<AudioRing*>(reinterpret_cast<unsigned char*>(firstRing) +
                                         slot * ringStride);
  }
};

// Walks the track packets from audioStart inside the frame packet [lowBound, highBound) and
// returns the position after the last one stepped over (where the video begins). With
// decodeSound set, the packets of playing tracks are decoded.
const uint8_t* ZelkDecodeAudioPackets(const AudioTrackSet& tracks, bool decodeSound,
                                      const uint8_t* audioStart, const uint8_t* lowBound,
                                      const uint8_t* highBound);

// Decodes one track packet (length bytes at packet) into the ring. Nothing is read outside the
// frame packet; a packet that does not fit in it is not decoded; sound that does not fit in the
// ring is dropped, the packet still consumed so that the decoder stays in step.
void ZelkDecodeTrackPacket(AudioRing& ring, const uint8_t* packet, uint32_t length,
                           const uint8_t* lowBound, const uint8_t* highBound);

}  // namespace zelk
