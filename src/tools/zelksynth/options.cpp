/*
 * Turns the command line into a filled Options and works out how much sound matches the pictures.
 * ParseOptions walks the arguments once from left to right, with a range check beside each numeric
 * option. Checks on the file names, and the frame count derived from the length, wait until the
 * walk is over, so options may come in any order. SoundFrames then relies on the nonzero rate and
 * bounded sample rate that a successful parse leaves.
 */
#include "options.h"

#include <charconv>
#include <string_view>

namespace zelksynth {

const char kUsage[] =
    "Usage: zelksynth [options] VIDEO.y4m [AUDIO.wav]\n"
    "Writes the synthetic example clip: moving colourful pictures as YUV4MPEG2 4:2:0 and, when\n"
    "AUDIO.wav is given, a 16-bit stereo sound track of the same length. The output is the same\n"
    "bytes on every run. VIDEO.y4m may be - for standard output (the summary then goes to\n"
    "standard error).\n"
    "\n"
    "Options:\n"
    "  --size WxH        picture size, 1 to 32767 each (default 640x360)\n"
    "  --rate N[/D]      frame rate (default 25)\n"
    "  --seconds S       length in seconds, up to three decimals, at most 100000 (default 6)\n"
    "  --frames N        length in frames, instead of --seconds\n"
    "  --sample-rate HZ  sound sample rate, 4000 to 65535 (default 44100)\n"
    "  --alpha FILE.y4m  also write an alpha movie: a moving soft-edged disc in its luma\n"
    "  -h, --help        this text\n"
    "  --version         the tool's and the library's version\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be written, 2 for a wrong command line.\n";

namespace {

constexpr uint32_t kMaxSide = 32767;
constexpr uint64_t kMaxSeconds = 100000;  // keeps the frame count arithmetic in 64 bits

// Only plain decimal digits filling the whole text pass: an empty string, a sign, a space or a
// number above 32 bits fails. A failed call may still have changed value, since 12x stores 12
// before the end check refuses it.
bool ParseNumber(std::string_view text, uint32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParsePair(std::string_view text, char separator, uint32_t& a, uint32_t& b,
               bool secondOptional) {
  const size_t at = text.find(separator);
  // A lone 25 becomes 25/1 where the second part is optional, as for --rate; --size refuses it.
  if (at == std::string_view::npos) {
    b = 1;
    return secondOptional && ParseNumber(text, a);
  }
  return ParseNumber(text.substr(0, at), a) && ParseNumber(text.substr(at + 1), b);
}

// "6", "2.5" or "0.04" to thousandths.
bool ParseMilliseconds(std::string_view text, uint64_t& ms) {
  const size_t dot = text.find('.');
  uint32_t whole = 0, fraction = 0;
  std::string_view decimals = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // 6. passes as 6000 because empty decimals are allowed, while .5 fails on its empty whole part.
  if (!ParseNumber(text.substr(0, dot), whole) || decimals.size() > 3 ||
      (!decimals.empty() && !ParseNumber(decimals, fraction))) {
    return false;
  }
  // Pads to three places: for 2.5 the 5 becomes 500, for 0.04 the 4 becomes 40.
  for (size_t i = decimals.size(); i < 3; ++i) fraction *= 10;
  ms = uint64_t(whole) * 1000 + fraction;
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  uint64_t ms = 6000;
  bool framesGiven = false;
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Succeeds at once, without a VIDEO.y4m and without looking at later arguments.
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      return true;
    }
    if (arg == "--version") {
      options.version = true;
      return true;
    }
    // A lone dash is let through here and ends up as a file name.
    if (arg.starts_with("-") && arg != "-" && !arg.starts_with("--")) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    if (arg.starts_with("--")) {
      if (i + 1 >= argc) {
        error = "missing value after " + std::string(arg);
        return false;
      }
      const std::string_view value = argv[++i];
      bool ok = true;
      if (arg == "--size") {
        ok = ParsePair(value, 'x', options.width, options.height, false) && options.width &&
             options.height && options.width <= kMaxSide && options.height <= kMaxSide;
      } else if (arg == "--rate") {
        ok = ParsePair(value, '/', options.rateNum, options.rateDen, true) && options.rateNum &&
             options.rateDen;
      } else if (arg == "--seconds") {
        // With this bound, ms times a 32-bit rate numerator stays below 4.3e17, well inside 64
        // bits.
        ok = ParseMilliseconds(value, ms) && ms > 0 && ms <= kMaxSeconds * 1000;
      } else if (arg == "--frames") {
        ok = ParseNumber(value, options.frames) && options.frames > 0;
        // Makes --frames win over --seconds whichever comes first.
        framesGiven = true;
      } else if (arg == "--sample-rate") {
        ok = ParseNumber(value, options.sampleRate) && options.sampleRate >= 4000 &&
             options.sampleRate <= 65535;
      } else if (arg == "--alpha") {
        options.alpha = value;
      } else {
        error = "unknown option " + std::string(arg);
        return false;
      }
      if (!ok) {
        error = "bad value for " + std::string(arg) + ": " + std::string(value);
        return false;
      }
    } else if (positional == 0) {
      options.video = arg, ++positional;
    } else if (positional == 1) {
      options.audio = arg, ++positional;
    } else {
      error = "too many files";
      return false;
    }
  }
  if (options.video.empty()) {
    error = "no VIDEO.y4m given";
    return false;
  }
  if (options.audio == "-" || options.alpha == "-") {
    error = "only VIDEO.y4m may be standard output";
    return false;
  }
  if (!framesGiven) {
    // Adding half the divisor rounds to the nearest frame: 2500 ms at 30000/1001 is 74.925 frames
    // and gives 75, where plain division would give 74.
    const uint64_t frames = (ms * options.rateNum + 500 * uint64_t(options.rateDen)) /
                            (1000 * uint64_t(options.rateDen));
    if (frames == 0 || frames > 0xFFFFFFFFu) {
      error = "--seconds gives no frame or too many at this rate";
      return false;
    }
    options.frames = uint32_t(frames);
  }
  return true;
}

uint64_t SoundFrames(const Options& options) {
  // frames x den x rate / num, split so that no product leaves 64 bits.
  const uint64_t ticks = uint64_t(options.frames) * options.rateDen;
  // Whole seconds convert exactly, so only the remainder needs rounding. For 100 frames at
  // 30000/1001, ticks is 100100, whole 3 and rest 10100; at 44100 Hz that makes 132300 + 14847 =
  // 147147.
  const uint64_t whole = ticks / options.rateNum, rest = ticks % options.rateNum;
  if (whole > uint64_t(1) << 40) return UINT64_MAX;  // far past what a WAV file holds
  return whole * options.sampleRate +
         (rest * options.sampleRate + options.rateNum / 2) / options.rateNum;
}

}  // namespace zelksynth
