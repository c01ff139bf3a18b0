#include <cstdio>
#include <string>

#include "framelist.h"
#include "report.h"

namespace zelkinfo {
namespace {

constexpr const char* kScaleModeNames[8] = {
    "none",
    "height doubled",
    "height doubled, interlaced",
    "width doubled",
    "width and height doubled",
    "width and height doubled, interlaced",
    "interlaced at the stored height",
    "none",
};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", unsigned(value));
  return text;
}

std::string YesNo(bool b) {
  return b ? "yes" : "no";
}

void Line(std::ostream& out, const char* label, const std::string& value) {
  std::string padded = std::string(label) + ":";
  padded.resize(20, ' ');
  out << padded << value << '\n';
}

void PrintTrack(std::ostream& out, uint32_t number, const TrackInfo& t) {
  out << "  track " << number << ": id " << t.id << ", " << zelk::TrackRate(t.format) << " Hz, "
      << zelk::TrackChannels(t.format)
      << (zelk::TrackChannels(t.format) == 1 ? " channel, " : " channels, ")
      << zelk::TrackBits(t.format) << " bits, ";
  if (zelk::TrackPlayable(t.format)) {
    out << "variant " << zelk::TrackVariant(t.format);
  } else {
    out << "no sound";
  }
  out << ", buffer hint " << t.bufferHint << '\n';
}

void PrintFrames(std::ostream& out, MovieFile& file, MovieInfo& movie) {
  out << "\nframe offset size key audio video\n";
  ForEachFrame(file, movie, [&](const FrameEntry& e) {
    out << e.number << ' ' << e.span.offset << ' ' << e.span.size << ' '
        << (e.span.key ? 'K' : '-');
    if (!e.inFile) {
      out << " past the end of the file\n";
      return;
    }
    out << " [";
    for (size_t t = 0; t < e.audio.size(); ++t) {
      out << (t ? " " : "") << e.audio[t].stored;
      if (e.audio[t].state == zelk::PartState::kClamped) out << '!';
    }
    out << "] " << e.videoBytes;
    if (e.damage) out << ' ' << e.damage;
    out << '\n';
  });
}

}  // namespace

void PrintText(std::ostream& out, MovieInfo& m, MovieFile* frames) {
  const zelk::FileHeader& h = m.header;
  Line(out, "File", m.path);
  Line(out, "Version", std::string(1, zelk::Version(h)));
  Line(out, "Movie size",
       std::to_string(uint64_t(h.sizeField) + 8) + " bytes (file " + std::to_string(m.fileSize) +
           ")");
  Line(out, "Coded size", std::to_string(h.width) + " x " + std::to_string(h.height));
  Line(out, "Displayed size",
       std::to_string(m.displayedWidth) + " x " + std::to_string(m.displayedHeight) +
           " (scaling mode " + std::to_string(m.scaleMode) + ": " + kScaleModeNames[m.scaleMode] +
           ")");
  Line(out, "Frame rate",
       std::to_string(h.frameRate) + "/" + std::to_string(h.frameRateDiv) +
           Format(" (%.3f fps)", double(h.frameRate) / h.frameRateDiv));
  Line(out, "Frames", std::to_string(h.frameCount) + Format(" (%.2f s)", m.seconds));
  Line(out, "Index slots",
       std::to_string(h.indexCount) + " (" + std::to_string(h.indexCount - h.frameCount) +
           " reserved)");
  Line(out, "Key frames",
       std::to_string(m.keyFrames) + " of " + std::to_string(h.frameCount) +
           (m.summary.allKeyFrames ? " (all)" : ""));
  Line(out, "Largest frame",
       std::to_string(h.largestFrameSize) + " bytes (frame " +
           std::to_string(m.largestPacketFrame) + " has " + std::to_string(m.largestPacket) + ")");
  Line(out, "Peak data rate",
       Format("%.0f bytes/s", m.peakBytesPerSecond) + " (" +
           std::to_string(m.summary.peakSecondBytes) + " bytes in " + std::to_string(m.wholeFps) +
           " frames from frame " + std::to_string(m.summary.peakSecondFrame + 1) + ")");
  Line(out, "Average data rate", Format("%.0f bytes/s", m.averageBytesPerSecond));
  Line(out, "Flags",
       Hex32(h.flags) + " (alpha " + YesNo(h.flags & zelk::kMovieAlpha) + ", grey " +
           YesNo(h.flags & zelk::kMovieGrey) + ")");
  Line(out, "Tracks", std::to_string(h.trackCount));
  for (uint32_t t = 0; t < m.tracks.size(); ++t) PrintTrack(out, t, m.tracks[t]);
  if (frames) PrintFrames(out, *frames, m);
}

}  // namespace zelkinfo
