/*
 * Streams the movie report as one line of JSON, without building a tree first. Fields opens an
 * object when constructed and closes it when destroyed, so nesting follows C++ scopes, while
 * arrays are bracketed and separated by hand. Values go straight to the stream that Key returns,
 * and strings must pass through Quote on the way.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include "framelist.h"
#include "report.h"

namespace zelkinfo {
namespace {

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // Only quotes, backslashes and control characters change; bytes from 0x80 up pass through as
      // they are.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", unsigned(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + '"';
}

// Fixed notation with three decimals, since a stream's default would turn 1234567.891 into
// 1.23457e+06.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", value);
  return text;
}

// Writes "key": value pairs of one object, placing the commas.
class Fields {
 public:
  explicit Fields(std::ostream& out) : out_(out) { out_ << '{'; }
  ~Fields() { out_ << '}'; }
  // Each call must be followed by exactly one value before the next, because the comma is written
  // ahead of every key but the first.
  std::ostream& Key(const char* key) {
    out_ << (first_ ? "" : ",") << Quote(key) << ':';
    first_ = false;
    return out_;
  }

 private:
  std::ostream& out_;
  bool first_ = true;
};

const char* Bool(bool b) {
  return b ? "true" : "false";
}

void PrintTracks(std::ostream& out, const MovieInfo& m) {
  out << '[';
  for (size_t t = 0; t < m.tracks.size(); ++t) {
    const ZelkFileTrack& track = m.tracks[t];
    if (t) out << ',';
    Fields f(out);
    f.Key("id") << track.id;
    f.Key("rate") << track.rate;
    f.Key("channels") << track.channels;
    f.Key("bits") << track.bits;
    f.Key("playable") << Bool(track.playable);
    f.Key("variant") << track.variant;
    f.Key("bufferHint") << track.bufferHint;
    f.Key("format") << track.format;
    // 8 for mono and 4 for stereo; an unplayable track gets 0 without dividing by its channel
    // count.
    f.Key("lengthStep") << (track.playable ? 8 / track.channels : 0);
  }
  out << ']';
}

void PrintFrames(std::ostream& out, MovieFile& file, MovieInfo& m) {
  out << '[';
  ForEachFrame(file, m, [&](const FrameEntry& e) {
    // Works because frames are numbered from 1 and every one of them is visited.
    if (e.number > 1) out << ',';
    Fields f(out);
    f.Key("frame") << e.number;
    f.Key("offset") << e.span.offset;
    f.Key("size") << e.span.size;
    f.Key("key") << Bool(e.span.key);
    f.Key("inFile") << Bool(e.inFile);
    // The entry ends here with inFile false, and the destructor of f still closes its brace.
    if (!e.inFile) return;
    std::ostream& audio = f.Key("audio");
    audio << '[';
    for (size_t t = 0; t < e.audio.size(); ++t) audio << (t ? "," : "") << e.audio[t].stored;
    audio << ']';
    f.Key("video") << e.videoBytes;
    if (e.damage) f.Key("damage") << Quote(e.damage);
  });
  out << ']';
}

}  // namespace

void PrintJsonError(std::ostream& out, const std::string& path, const std::string& error) {
  {
    // The inner block ends before the newline is written, so the closing brace comes first.
    Fields f(out);
    f.Key("file") << Quote(path);
    f.Key("error") << Quote(error);
  }
  out << '\n';
}

// A null `frames` leaves the "frames" key out altogether. Otherwise the listing reads the packets
// again and may change m.
void PrintJson(std::ostream& out, MovieInfo& m, MovieFile* frames) {
  const ZelkFileHeader& h = m.header;
  {
    Fields f(out);
    f.Key("file") << Quote(m.path);
    f.Key("version") << Quote(std::string(1, h.version));
    f.Key("fileSize") << m.fileSize;
    f.Key("sizeField") << h.sizeField;
    f.Key("width") << h.width;
    f.Key("height") << h.height;
    f.Key("displayedWidth") << m.displayedWidth;
    f.Key("displayedHeight") << m.displayedHeight;
    f.Key("scalingMode") << m.scaleMode;
    f.Key("interlaced") << Bool(m.scaling.interlaced);
    f.Key("frameRate") << h.frameRate;
    f.Key("frameRateDiv") << h.frameRateDiv;
    f.Key("frameCount") << h.frameCount;
    f.Key("seconds") << Number(m.seconds);
    f.Key("indexCount") << h.indexCount;
    f.Key("keyFrames") << m.keyFrames;
    f.Key("allKeyFrames") << Bool(m.tables.allKeyFrames);
    f.Key("largestFrameSize") << h.largestFrameSize;
    f.Key("largestFrame") << m.largestPacketFrame;
    f.Key("largestFrameBytes") << m.largestPacket;
    f.Key("peakSecondBytes") << m.tables.peakSecondBytes;
    // Counted from 0 in the tables but from 1 in the report, like the other frame numbers: 48
    // prints as 49.
    f.Key("peakSecondFirstFrame") << m.tables.peakSecondFrame + 1;
    f.Key("peakBytesPerSecond") << Number(m.peakBytesPerSecond);
    f.Key("averageBytesPerSecond") << Number(m.averageBytesPerSecond);
    f.Key("flags") << h.flags;
    f.Key("alpha") << Bool(h.flags & ZELK_MOVIE_ALPHA);
    f.Key("grey") << Bool(h.flags & ZELK_MOVIE_GREY);
    // The argument is evaluated first, so the key is out before the array begins.
    PrintTracks(f.Key("tracks"), m);
    // After the frames, whose listing may add to the problems.
    if (frames) PrintFrames(f.Key("frames"), *frames, m);
    std::ostream& problems = f.Key("problems");
    problems << '[';
    for (size_t i = 0; i < m.problems.size(); ++i) {
      problems << (i ? "," : "") << Quote(m.problems[i]);
    }
    problems << ']';
  }
  out << '\n';
}

}  // namespace zelkinfo
