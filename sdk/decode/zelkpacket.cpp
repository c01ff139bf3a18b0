/*
 * Splits one packet by walking it from the front: the audio parts first, then whatever the layout
 * puts after them. LocateFramePacket runs the audio walk and hands the remaining bytes to
 * LocateVideoPart, which uses TakeLengthSection for the sections that carry a length. A bad length
 * ends the walk, because the start of everything behind it depends on it; those sections are then
 * marked missing.
 */
#include "sdk/decode/zelkpacket.h"

#include "sdk/decode/zelkformat.h"

namespace zelk {
namespace {

// A section that starts with a length word counted from the word's first byte. Returns the
// position after the section, or null when the section does not end inside the packet.
const uint8_t* TakeLengthSection(const uint8_t* p, const uint8_t* end, PacketPart* part) {
  // With fewer than four bytes left the length word itself can't be read, so data stays null.
  if (end - p < 4) {
    part->state = PartState::kMissing;
    return nullptr;
  }
  const uint32_t stored = LoadLe32(p);
  const uint64_t room = uint64_t(end - p);
  part->stored = stored;
  part->data = p + 4;
  // The word counts itself. With 40 bytes of room, 20 gives 16 data bytes and a next position of p
  // + 20; 60 is cut to 36 bytes, and 2 gives none.
  if (stored < 4 || stored > room) {
    part->state = PartState::kClamped;
    part->size = stored < 4 ? 0 : uint32_t(room - 4);
    return nullptr;
  }
  part->state = PartState::kWhole;
  part->size = stored - 4;
  return p + stored;
}

// Every section that this layout has, marked as lying outside the packet.
VideoPart MissingVideo(bool withAlpha, bool lumaLength) {
  VideoPart v;
  if (withAlpha) v.alpha.state = PartState::kMissing;
  v.luma.state = PartState::kMissing;
  if (lumaLength) v.chroma.state = PartState::kMissing;
  return v;
}

VideoPart LocateVideoPart(const uint8_t* p, const uint8_t* end, bool withAlpha, char version) {
  VideoPart v;
  const bool lumaLength = version == 'i';
  if (withAlpha) {
    p = TakeLengthSection(p, end, &v.alpha);
    if (!p) {
      // MissingVideo would overwrite the alpha result, which may be clamped and still hold usable
      // bytes, so it is kept aside and put back.
      const PacketPart alpha = v.alpha;
      v = MissingVideo(withAlpha, lumaLength);
      v.alpha = alpha;
      return v;
    }
  }
  if (!lumaLength) {
    v.luma = {p, uint32_t(end - p), 0, PartState::kWhole};
    return v;
  }
  p = TakeLengthSection(p, end, &v.luma);
  if (!p) {
    v.chroma.state = PartState::kMissing;
    return v;
  }
  v.chroma = {p, uint32_t(end - p), 0, PartState::kWhole};
  return v;
}

}  // namespace

FramePacket LocateFramePacket(const uint8_t* packet, uint32_t size, uint32_t trackCount,
                              bool withAlpha, char version, std::span<PacketPart> audio) {
  FramePacket f;
  f.begin = packet;
  f.end = packet + size;
  const uint8_t* p = packet;
  for (uint32_t track = 0; track < trackCount; ++track) {
    PacketPart part;
    if (f.end - p < 4) {
      f.audioOverrun = true;
      break;
    }
    // Unlike the video sections, an audio length leaves out its own four bytes: a stored 10 moves
    // p on by 14.
    part.stored = LoadLe32(p);
    part.data = p + 4;
    const uint64_t room = uint64_t(f.end - part.data);
    part.state = part.stored <= room ? PartState::kWhole : PartState::kClamped;
    part.size = part.stored <= room ? part.stored : uint32_t(room);
    if (track < audio.size()) audio[track] = part;
    ++f.audioParts;
    if (part.state == PartState::kClamped) {
      f.audioOverrun = true;
      break;
    }
    p = part.data + part.size;
  }
  // Runs only after an early stop, since a full walk leaves audioParts equal to trackCount.
  for (uint32_t track = f.audioParts; track < audio.size() && track < trackCount; ++track) {
    audio[track] = {nullptr, 0, 0, PartState::kMissing};
  }
  if (f.audioOverrun) {
    f.video = MissingVideo(withAlpha, version == 'i');
    return f;
  }
  f.videoStart = p;
  f.video = LocateVideoPart(p, f.end, withAlpha, version);
  return f;
}

}  // namespace zelk
