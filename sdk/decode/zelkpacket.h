// Finding the pieces of one frame packet: the per-track audio parts, then the video part with its
// alpha, luma and chroma sections. Lengths come from the file and may be damaged, so nothing here
// reads outside [packet, packet + size).
#pragma once
#include <cstdint>
#include <span>

namespace zelk {

enum class PartState : uint8_t {
  kAbsent,   // the movie's layout has no such section
  kWhole,    // lies wholly inside the packet
  kClamped,  // its length points outside the packet (past the end, or back into its own length
             // word): data is cut to what lies inside
  kMissing,  // its start or its length word lies outside the packet
};

struct PacketPart {
  const uint8_t* data = nullptr;  // first byte after the length word, if there is one
  uint32_t size = 0;              // bytes at data that lie inside the packet
  uint32_t stored = 0;            // the length word as stored (0 where the section has none)
  PartState state = PartState::kAbsent;
};

struct VideoPart {
  PacketPart alpha;  // only in movies whose frames carry alpha
  // Version 'i': the luma data. Older versions have no luma length, so luma and chroma are one
  // run to the packet end that only decoding the luma plane can split; chroma is then kAbsent.
  PacketPart luma;
  PacketPart chroma;  // version 'i': from the chroma start to the packet end (empty when grey)
};

struct FramePacket {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  // Tracks whose length word lay inside the packet. Fewer than the file's track count, or a
  // clamped last part, means the audio walk left the packet and there is no video part.
  uint32_t audioParts = 0;
  bool audioOverrun = false;
  const uint8_t* videoStart = nullptr;  // null when the audio walk left the packet
  VideoPart video;
};

// audio: room for the file's tracks, or empty when the caller only wants the video part; parts
// beyond audio.size() are walked but not recorded.
FramePacket LocateFramePacket(const uint8_t* packet, uint32_t size, uint32_t trackCount,
                              bool withAlpha, char version, std::span<PacketPart> audio);

}  // namespace zelk
