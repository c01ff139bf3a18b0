#include "framelist.h"

#include <string>
#include <vector>

namespace zelkinfo {
namespace {

const char* Damage(const zelk::FramePacket& f) {
  using zelk::PartState;
  if (f.audioOverrun) return "audio runs past the packet end";
  if (f.video.alpha.state == PartState::kClamped || f.video.alpha.state == PartState::kMissing) {
    return "alpha length runs outside the packet";
  }
  if (f.video.luma.state == PartState::kMissing) return "no room for the luma length";
  if (f.video.luma.state == PartState::kClamped) return "luma length runs outside the packet";
  return nullptr;
}

}  // namespace

void ForEachFrame(MovieFile& file, MovieInfo& movie,
                  const std::function<void(const FrameEntry&)>& visit) {
  const zelk::FileHeader& h = movie.header;
  std::vector<uint8_t> packet;
  std::vector<zelk::PacketPart> audio(h.trackCount);
  uint32_t damaged = 0;
  for (uint32_t i = 0; i < h.frameCount; ++i) {
    FrameEntry e{i + 1, zelk::FrameAt(movie.tables.index, i), false, {}, 0, nullptr};
    if (uint64_t(e.span.offset) + e.span.size <= movie.fileSize) {
      packet.resize(e.span.size);
      e.inFile = file.ReadAt(e.span.offset, packet.data(), packet.size()) == packet.size();
    }
    if (e.inFile) {
      const zelk::FramePacket f =
          zelk::LocateFramePacket(packet.data(), e.span.size, h.trackCount,
                                  (h.flags & zelk::kMovieAlpha) != 0, zelk::Version(h), audio);
      e.audio = std::span(audio.data(), f.audioParts);
      e.videoBytes = f.videoStart ? uint32_t(f.end - f.videoStart) : 0;
      e.damage = Damage(f);
    }
    if (e.damage && damaged++ == 0) {
      movie.problems.push_back("frame " + std::to_string(e.number) + ": " + e.damage);
    }
    visit(e);
  }
  if (damaged > 1) movie.problems.push_back(std::to_string(damaged) + " damaged packets in all");
}

}  // namespace zelkinfo
