#include "options.h"

#include <cstdlib>
#include <cstring>

#include "pngframes.h"

namespace zelkdec {

const char kUsage[] =
    "usage: zelkdec FILE [--y4m OUT.y4m] [--alpha OUT] [--percent OUT] [--frames N]\n"
    "               [--threads 1|2] [--md5] [--png OUT_%05d.png] [--ppm OUT_%05d.ppm]\n"
    "               [--wav OUT.wav [--track ID]] [--wav-dir DIR]\n"
    "  --y4m OUT      write the pictures as YUV4MPEG2 4:2:0 (OUT may be - for standard output)\n"
    "  --alpha OUT    decode the alpha plane and write it raw, frame after frame\n"
    "  --percent OUT  one line per frame: the changed percentage of its decode\n"
    "  --frames N     stop after N frames\n"
    "  --wav OUT      write one sound track as 16-bit PCM WAV at its stored rate\n"
    "  --track ID     the track for --wav (default: the file's first track)\n"
    "  --wav-dir DIR  write every sound track as DIR/trackID.wav\n"
    "  --threads 1|2  decode each frame on one thread, or split over two\n"
    "  --md5          print the MD5 of each frame (Y, U, V, then alpha with --alpha) instead of\n"
    "                 writing pictures\n"
    "  --png OUT      write every frame as an RGB PNG file; OUT holds one %d (or %05d and the\n"
    "                 like) for the frame number, from 1\n"
    "  --ppm OUT      the same as binary PPM files\n";

namespace {

bool ParseCount(const char* text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (!*text || *end || text[0] == '-' || value == 0 || value > 0xFFFFFFFFul) return false;
  *out = uint32_t(value);
  return true;
}

bool ParseTrackId(const char* text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (!*text || *end || text[0] == '-' || value > 0xFFFFFFFFul) return false;
  *out = uint32_t(value);
  return true;
}

// The sound outputs: one track or all, and --track only with --wav.
bool CheckSoundOptions(const Options& o, std::string* error) {
  if (!o.wavPath.empty() && !o.wavDir.empty()) {
    *error = "--wav and --wav-dir exclude each other";
    return false;
  }
  if (o.hasTrack && o.wavPath.empty()) {
    *error = "--track needs --wav";
    return false;
  }
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--md5") {
      o->md5 = true;
    } else if (arg == "--y4m" || arg == "--alpha" || arg == "--percent" || arg == "--frames" ||
               arg == "--threads" || arg == "--png" || arg == "--ppm") {
      if (!hasValue) {
        *error = arg + " needs a value";
        return false;
      }
      const char* value = argv[++i];
      if (arg == "--y4m") {
        o->y4mPath = value;
      } else if (arg == "--alpha") {
        o->alphaPath = value;
      } else if (arg == "--percent") {
        o->percentPath = value;
      } else if (arg == "--png" || arg == "--ppm") {
        if (!ValidFramePattern(value)) {
          *error = arg + " needs a file name with one %d for the frame number";
          return false;
        }
        (arg == "--png" ? o->pngPattern : o->ppmPattern) = value;
      } else if (arg == "--frames") {
        if (!ParseCount(value, &o->frames)) {
          *error = "--frames needs a positive number";
          return false;
        }
      } else if (!ParseCount(value, &o->threads) || o->threads > 2) {
        *error = "--threads must be 1 or 2";
        return false;
      }
    } else if (arg == "--wav" || arg == "--wav-dir" || arg == "--track") {
      if (!hasValue) {
        *error = arg + " needs a value";
        return false;
      }
      const char* value = argv[++i];
      if (arg == "--wav") {
        o->wavPath = value;
      } else if (arg == "--wav-dir") {
        o->wavDir = value;
      } else if (!ParseTrackId(value, &o->track)) {
        *error = "--track needs a track id";
        return false;
      } else {
        o->hasTrack = true;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (o->input.empty()) {
      o->input = arg;
    } else {
      *error = "more than one input file";
      return false;
    }
  }
  if (o->input.empty()) {
    *error = "no input file";
    return false;
  }
  return CheckSoundOptions(*o, error);
}

}  // namespace zelkdec
