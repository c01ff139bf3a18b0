/*
 * Takes each frame's span from the index, reads its packet if the file holds it, and has the
 * packet's length words inspected. Every frame reaches the visitor, even one that could not be
 * read. One packet buffer and one part array serve all frames, which is why an entry must not be
 * kept after the visit.
 */
#include "framelist.h"

#include <string>
#include <vector>

namespace zelkinfo {
namespace {

const char* Damage(const ZelkPacketLayout& f) {
  if (f.audioOverrun) return "audio runs past the packet end";
  if (f.alpha.state == ZELK_PART_CLAMPED || f.alpha.state == ZELK_PART_MISSING) {
    return "alpha length runs outside the packet";
  }
  if (f.luma.state == ZELK_PART_MISSING) return "no room for the luma length";
  if (f.luma.state == ZELK_PART_CLAMPED) return "luma length runs outside the packet";
  return nullptr;
}

}  // namespace

void ForEachFrame(MovieFile& file, MovieInfo& movie,
                  const std::function<void(const FrameEntry&)>& visit) {
  const ZelkFileHeader& h = movie.header;
  std::vector<uint8_t> packet;
  std::vector<ZelkPacketPart> audio(h.trackCount);
  uint32_t damaged = 0;
  for (uint32_t i = 0; i < h.frameCount; ++i) {
    FrameEntry e{i + 1, {}, false, {}, 0, nullptr};
    ZelkInspectFrame(&movie.tables, i, &e.span);
    // Added in 64 bits so a large offset cannot wrap. The test also keeps the buffer below the
    // file size.
    if (uint64_t(e.span.offset) + e.span.size <= movie.fileSize) {
      packet.resize(e.span.size);
      e.inFile = file.ReadAt(e.span.offset, packet.data(), packet.size()) == packet.size();
    }
    if (e.inFile) {
      ZelkPacketLayout f;
      ZelkInspectPacket(&h, packet.data(), e.span.size, audio.data(), uint32_t(audio.size()), &f);
      e.audio = std::span(audio.data(), f.audioParts);
      e.videoBytes = f.videoBytes;
      e.damage = Damage(f);
    }
    // Only the first damaged frame is named; the total follows after the loop.
    if (e.damage && damaged++ == 0) {
      movie.problems.push_back("frame " + std::to_string(e.number) + ": " + e.damage);
    }
    visit(e);
  }
  if (damaged > 1) movie.problems.push_back(std::to_string(damaged) + " damaged packets in all");
}

}  // namespace zelkinfo
