/*
 * Writes a movie's description as labelled text lines, then one line per track and, on request,
 * one row per frame. Short values are printf-formatted into a fixed buffer behind a padded label,
 * so the values line up in one column. The frame listing comes last: it walks the file and may add
 * to the movie's problems, after the figures above it are already printed.
 */
#include <cstdarg>
#include <cstdio>
#include <string>

#include "framelist.h"
#include "report.h"

namespace zelkinfo {
namespace {

// Indexed directly by the scaling mode, so the mode must be 0 to 7; 0 and 7 both read "none".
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

const char* YesNo(bool b) {
  return b ? "yes" : "no";
}

// Brings label and colon to exactly 20 characters: "File:" gets 15 spaces, while a label over 19
// characters would lose its colon. Returns the stream so that the value can follow.
std::ostream& Label(std::ostream& out, const char* label) {
  std::string padded = std::string(label) + ":";
  padded.resize(20, ' ');
  return out << padded;
}

// One "Label:  value" line, the value printf-formatted.
__attribute__((format(printf, 3, 4))) void Line(std::ostream& out, const char* label,
                                                const char* format, ...) {
  // Longer values are cut to 255 characters and the terminator. Text of open length, such as the
  // path, goes through Label directly instead.
  char value[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(value, sizeof(value), format, args);
  va_end(args);
  Label(out, label) << value << '\n';
}

// `number` is the track's position counted from 0, not its id. A playable track needs a channel
// count other than zero, as the length step divides by it: 8 / 2 gives 4 for stereo.
void PrintTrack(std::ostream& out, uint32_t number, const ZelkFileTrack& t) {
  out << "  track " << number << ": id " << t.id << ", " << t.rate << " Hz, " << t.channels
      << (t.channels == 1 ? " channel, " : " channels, ") << t.bits << " bits, ";
  if (t.playable) {
    out << "variant " << t.variant;
  } else {
    out << "no sound";
  }
  out << ", buffer hint " << t.bufferHint;
  // The format counts each frame's sound in 16-byte steps of 16-bit PCM.
  if (t.playable) out << ", length in steps of " << 8 / t.channels << " samples";
  out << '\n';
}

void PrintFrames(std::ostream& out, MovieFile& file, MovieInfo& movie) {
  out << "\nframe offset size key audio video\n";
  ForEachFrame(file, movie, [&](const FrameEntry& e) {
    out << e.number << ' ' << e.span.offset << ' ' << e.span.size << ' '
        << (e.span.key ? 'K' : '-');
    // A frame outside the file ends its row here, without the audio and video columns.
    if (!e.inFile) {
      out << " past the end of the file\n";
      return;
    }
    out << " [";
    // One stored size per track, with '!' after a clamped one: two tracks may give "[512 480!]".
    for (size_t t = 0; t < e.audio.size(); ++t) {
      out << (t ? " " : "") << e.audio[t].stored;
      if (e.audio[t].state == ZELK_PART_CLAMPED) out << '!';
    }
    out << "] " << e.videoBytes;
    if (e.damage) out << ' ' << e.damage;
    out << '\n';
  });
}

}  // namespace

void PrintText(std::ostream& out, MovieInfo& m, MovieFile* frames) {
  const ZelkFileHeader& h = m.header;
  Label(out, "File") << m.path << '\n';
  Line(out, "Version", "%c", h.version);
  // The size field leaves out 8 bytes, which are added back here. The cast comes before the
  // addition, so a 32-bit field near its maximum can't wrap.
  Line(out, "Movie size", "%llu bytes (file %llu)", (unsigned long long)h.sizeField + 8,
       (unsigned long long)m.fileSize);
  Line(out, "Coded size", "%u x %u", h.width, h.height);
  Line(out, "Displayed size", "%u x %u (scaling mode %u: %s)", m.displayedWidth, m.displayedHeight,
       m.scaleMode, kScaleModeNames[m.scaleMode]);
  // One operand is made double so that 30000/1001 prints as 29.970 and not as a whole number.
  Line(out, "Frame rate", "%u/%u (%.3f fps)", h.frameRate, h.frameRateDiv,
       double(h.frameRate) / h.frameRateDiv);
  Line(out, "Frames", "%u (%.2f s)", h.frameCount, m.seconds);
  // Needs indexCount to be at least frameCount: 110 slots for 100 frames give 10 reserved, but a
  // smaller count would print as a huge number.
  Line(out, "Index slots", "%u (%u reserved)", h.indexCount, h.indexCount - h.frameCount);
  Line(out, "Key frames", "%u of %u%s", m.keyFrames, h.frameCount,
       m.tables.allKeyFrames ? " (all)" : "");
  Line(out, "Largest frame", "frame %u, %u bytes (header: %u)", m.largestPacketFrame,
       m.largestPacket, h.largestFrameSize);
  // peakSecondFrame counts from 0 and is printed from 1.
  Line(out, "Peak data rate", "%.0f bytes/s (%u bytes in %u frames from frame %u)",
       m.peakBytesPerSecond, m.tables.peakSecondBytes, m.wholeFps, m.tables.peakSecondFrame + 1);
  Line(out, "Average data rate", "%.0f bytes/s", m.averageBytesPerSecond);
  Line(out, "Flags", "0x%08X (alpha %s, grey %s)", h.flags, YesNo(h.flags & ZELK_MOVIE_ALPHA),
       YesNo(h.flags & ZELK_MOVIE_GREY));
  Line(out, "Tracks", "%u", h.trackCount);
  for (uint32_t t = 0; t < m.tracks.size(); ++t) PrintTrack(out, t, m.tracks[t]);
  if (frames) PrintFrames(out, *frames, m);
}

}  // namespace zelkinfo
