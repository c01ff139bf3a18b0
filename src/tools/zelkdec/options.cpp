/*
 * Reads the argument vector into an Options record in one left-to-right pass, then checks what the
 * pass alone cannot: that an input was named and that the sound options agree. Numbers must fill
 * their whole argument, and image name patterns are checked before they are stored. The first
 * problem ends the parse with a message in *error and leaves the record partly filled.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>

#include "pngframes.h"

namespace zelkdec {

// A const at namespace scope is local to its source by default; the extern declaration in
// options.h is what lets other sources link to this text.
const char kUsage[] =
    "Usage: zelkdec FILE [options]\n"
    "Decodes a Zelk movie through the library, as fast as it can, into standard files.\n"
    "FILE may be - for standard input; a movie on a pipe is read whole first.\n"
    "\n"
    "Options:\n"
    "  --y4m OUT      write the pictures as YUV4MPEG2 4:2:0 (OUT may be - for standard output)\n"
    "  --alpha OUT    decode the alpha plane and write it as a grey YUV4MPEG2 stream, or as PGM\n"
    "                 images one after another when OUT ends in .pgm\n"
    "  --percent OUT  one line per frame: the changed percentage of its decode\n"
    "  --frames N     stop after N frames\n"
    "  --wav OUT      write one sound track as 16-bit PCM WAV at its stored rate (OUT may be\n"
    "                 - for standard output; its header then leaves the length open)\n"
    "  --track ID     the track for --wav (default: the file's first track)\n"
    "  --wav-dir DIR  write every sound track as DIR/trackID.wav (DIR is created)\n"
    "  --threads 1|2  decode each frame on one thread, or split over two\n"
    "  --md5          print one MD5 of the whole decoded stream (each frame's Y, U, V, then\n"
    "                 alpha with --alpha) instead of writing pictures\n"
    "  --frame-md5    print one MD5 per frame instead\n"
    "  --png OUT      write every frame as a PNG file (RGBA for a movie with alpha); OUT holds\n"
    "                 one %d (or %05d and the like) for the frame number, from 1\n"
    "  --ppm OUT      the same as binary PPM files (RGB)\n"
    "  -h, --help     this text\n"
    "  --version      the tool's and the library's version\n"
    "\n"
    "On a terminal, progress and a summary go to standard error. When the run fails part way\n"
    "(a read error in a damaged or cut movie), the outputs hold every frame decoded before it\n"
    "and their headers say so; an output that cannot be written is removed.\n"
    "Exit status: 0 on success, 1 when the decode fails, 2 for a wrong command line.\n";

namespace {

// Zero is refused along with malformed text, because 0 in Options::frames already stands for every
// frame. *out changes on success alone.
bool ParseCount(const char* text, uint32_t* out) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // strtoul stops at the first character that is no digit, so "12x" leaves end on the x and fails.
  // Empty text leaves *end at zero too, hence the separate test of *text. A leading minus would be
  // accepted and wrapped, so "-1" is caught by its first character.
  if (!*text || *end || text[0] == '-' || value == 0 || value > 0xFFFFFFFFul) return false;
  *out = uint32_t(value);
  return true;
}

// Differs from ParseCount in accepting 0, which is a possible track id.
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
  // The flag is tested rather than the id, since track is 0 both by default and after "--track 0".
  if (o.hasTrack && o.wavPath.empty()) {
    *error = "--track needs --wav";
    return false;
  }
  return true;
}

}  // namespace

// Options take effect in order: a repeated one overwrites the earlier value, and --md5 and
// --frame-md5 share one field, so the later of them wins.
bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "-h" || arg == "--help") {
      o->help = true;
    } else if (arg == "--version") {
      o->version = true;
    } else if (arg == "--md5") {
      o->md5 = Md5Mode::kStream;
    } else if (arg == "--frame-md5") {
      o->md5 = Md5Mode::kFrames;
    } else if (arg == "--y4m" || arg == "--alpha" || arg == "--percent" || arg == "--frames" ||
               arg == "--threads" || arg == "--png" || arg == "--ppm") {
      if (!hasValue) {
        *error = arg + " needs a value";
        return false;
      }
      // The next argument is taken as it stands, dash or not: "--y4m -" selects standard output,
      // and "--y4m --md5" names a file "--md5".
      const char* value = argv[++i];
      if (arg == "--y4m") {
        o->y4mPath = value;
      } else if (arg == "--alpha") {
        o->alphaPath = value;
      } else if (arg == "--percent") {
        o->percentPath = value;
      } else if (arg == "--png" || arg == "--ppm") {
        // FrameFileName relies on a valid pattern: "f%05d.png" passes, "f.png" and "%d_%d.png" do
        // not.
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
    } else if (arg.size() > 1 && arg[0] == '-') {  // "-" alone is standard input
      *error = "unknown option " + arg;
      return false;
    } else if (o->input.empty()) {
      o->input = arg;
    } else {
      *error = "more than one input file";
      return false;
    }
  }
  // Help and version need no input file, but the loop has already run to the end, so an unknown
  // option on the same line still fails.
  if (o->help || o->version) return true;
  if (o->input.empty()) {
    *error = "no input file";
    return false;
  }
  return CheckSoundOptions(*o, error);
}

}  // namespace zelkdec
