/*
 * Turns the command line into an Options value, or throws std::invalid_argument with a message
 * ready to print. ParseOptions walks the arguments once, storing option values and collecting
 * plain arguments and track ids in separate lists; only after the loop does it pair these and
 * check what is required. ParseRate and ParseBitrate read decimals exactly, as integers with a
 * power-of-ten scale, so no floating-point rounding enters the results.
 */
#include "options.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace zelkenc {

// The limits and defaults in this text are written out by hand, apart from the checks in
// ParseOptions, so a change to one needs the same change in the other.
const char kUsage[] =
    "Usage: zelkenc -o OUT.zlk [options] VIDEO.y4m [AUDIO.wav ...]\n"
    "Makes a Zelk movie from YUV4MPEG2 4:2:0 pictures and PCM WAV sound tracks.\n"
    "VIDEO.y4m may be - for standard input, and -o - writes the movie to standard output (the\n"
    "summary then goes to standard error).\n"
    "\n"
    "Options:\n"
    "  -o FILE                 the movie to write\n"
    "  --quality Q             constant quality, 1 (smallest) to 100 (best); default 60\n"
    "  --bitrate RATE          a data rate met over every second, in place of --quality: kbit/s\n"
    "                          (800, 800k, 2.5M) or bytes per second with a B suffix (100000B)\n"
    "  --keyint N              a key frame at least every N frames (default 10 seconds)\n"
    "  --preset fast|medium|slow   speed against size (default medium)\n"
    "  --rate N[/D]|DECIMAL    frame rate (default: the Y4M header's); 29.97 means 30000/1001\n"
    "  --frames N              encode at most N pictures\n"
    "  --threads N             threads to code with (default: every core the process may use);\n"
    "                          the movie is the same for every count\n"
    "  --alpha FILE.y4m        the alpha plane, from that stream's luma\n"
    "  --grey                  a grey movie (no chroma)\n"
    "  --layout f|g|h|i        file layout version (default i)\n"
    "  --scale MODE            scaling mode 0 to 6 written into the header\n"
    "  --track-id N            the id of the next sound track (default 0, 1, 2, ...); ids must\n"
    "                          differ\n"
    "  --audio-variant dct|rdft  sound transform (default dct)\n"
    "  --audio-quality Q       sound quality, 1 to 100 (default 70)\n"
    "  -q                      no progress and no summary\n"
    "  -h, --help              this text\n"
    "  --version               the tool's and the library's version\n"
    "\n"
    "Exit status: 0 on success, 1 when the encode fails, 2 for a wrong command line.\n"
    "The peak data rate in the summary is the most bytes in any run of frames that lasts one\n"
    "second (the rate rounded to whole frames), as zelkinfo reports it.\n";

namespace {

// Both bounds are inclusive. from_chars takes no sign or leading space for an unsigned value and
// reports empty or overflowing text through ec; the test on end turns away trailing characters, as
// in "12x".
uint64_t Number(std::string_view option, std::string_view text, uint64_t lo, uint64_t hi) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    throw std::invalid_argument(std::string(option) + " takes a number from " + std::to_string(lo) +
                                " to " + std::to_string(hi) + ", not \"" + std::string(text) +
                                "\"");
  return v;
}

// Whole and fractional parts of a plain decimal ("29.97"); false for anything else.
bool Decimal(std::string_view text, uint64_t* whole, uint64_t* fraction, uint64_t* scale) {
  // Without a dot, find gives npos and w is the whole text. "29.97" yields whole 29, fraction 97
  // and scale 100. A second dot lands in f and fails the digit test.
  const size_t dot = text.find('.');
  const std::string_view w = text.substr(0, dot);
  const std::string_view f = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // At most 10 and 6 digits keep whole * scale + fraction below 10^16, which leaves ParseRate room
  // to multiply by 1001 in 64 bits.
  if (w.empty() || w.size() > 10 || f.size() > 6) return false;
  for (const std::string_view part : {w, f})
    for (const char c : part)
      if (c < '0' || c > '9') return false;
  *whole = 0;
  for (const char c : w) *whole = *whole * 10 + uint64_t(c - '0');
  *fraction = 0;
  *scale = 1;
  for (const char c : f) *fraction = *fraction * 10 + uint64_t(c - '0'), *scale *= 10;
  // A dot needs digits after it: "5." is refused here, as ".5" was above for its empty whole part.
  // The outputs may already be set when this returns false, so callers must not use them then.
  return dot == std::string_view::npos || !f.empty();
}

// Euclid's algorithm. With one argument zero it returns the other, so ParseRate, whose d is at
// least 1, never divides by zero.
uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b) a %= b, std::swap(a, b);
  return a;
}

}  // namespace

// The N/D form is stored as given, so 50/2 stays 50/2, while a decimal is reduced: 12.5 becomes
// 125/10 and then 25/2.
void ParseRate(std::string_view r, uint32_t* num, uint32_t* den) {
  const size_t slash = r.find('/');
  if (slash != std::string_view::npos) {
    *num = uint32_t(Number("--rate", r.substr(0, slash), 1, 0xFFFFFFFFu));
    *den = uint32_t(Number("--rate", r.substr(slash + 1), 1, 0xFFFFFFFFu));
    return;
  }
  uint64_t whole, fraction, scale;
  if (!Decimal(r, &whole, &fraction, &scale))
    throw std::invalid_argument("--rate takes N, N/D or a decimal such as 29.97, not \"" +
                                std::string(r) + "\"");
  uint64_t n = whole * scale + fraction, d = scale;
  // 23.976, 29.97, 59.94 and the like: a whole rate slowed by 1000/1001, written rounded (within
  // a hundredth of a frame per second).
  const uint64_t nominal = (n * 1001 + d * 500) / (d * 1000);
  const uint64_t slowed = nominal * 1000 * d, given = n * 1001;
  // Both sides are scaled by 1001 * d to stay in integers. For 29.97 the gap is 3000000 - 2999997
  // = 3, and 300 < 100100, so the rate becomes 30000/1001. 29.96 has a gap of 1004 and stays as
  // written, 749/25. A rate without a fraction, such as 30, is never changed.
  if (fraction && (slowed > given ? slowed - given : given - slowed) * 100 < 1001 * d) {
    n = nominal * 1000;
    d = 1001;
  }
  const uint64_t g = Gcd(n, d);
  if (n == 0 || n / g > 0xFFFFFFFFu)
    throw std::invalid_argument("--rate must be above 0 and below 2^32, not \"" + std::string(r) +
                                "\"");
  *num = uint32_t(n / g);
  *den = uint32_t(d / g);
}

// Returns bytes per second, whichever unit was typed.
uint64_t ParseBitrate(std::string_view text) {
  const auto bad = [&] {
    return std::invalid_argument("--bitrate takes kbit/s (800, 800k, 2.5M) or bytes per second (" +
                                 std::string("100000B), not \"") + std::string(text) + "\"");
  };
  // Must come first, since back() on an empty view is undefined.
  if (text.empty()) throw bad();
  const char suffix = text.back();
  uint64_t perUnit = 1000;  // bits per second of one unit
  std::string_view digits = text;
  if (suffix == 'k' || suffix == 'K' || suffix == 'M' || suffix == 'B') {
    digits.remove_suffix(1);
    // A B value counts as 8 bits, which the division by 8 below cancels. Lower-case m and b are
    // not suffixes, so they stay in the digits and Decimal refuses them.
    perUnit = suffix == 'M' ? 1000000 : suffix == 'B' ? 8 : 1000;
  }
  uint64_t whole, fraction, scale;
  if (!Decimal(digits, &whole, &fraction, &scale)) throw bad();
  // Multiplies before dividing to keep the fraction: 2.5M is 25 * 1000000 / 8 / 10 = 312500. What
  // remains below one byte is dropped.
  const uint64_t bytes = (whole * scale + fraction) * perUnit / 8 / scale;
  // Zero is refused because RunEncode takes a bitrate of 0 to mean that none was asked for.
  if (bytes == 0 || bytes > 0xFFFFFFFFull) throw bad();
  return bytes;
}

// A repeated option overrides the earlier one, except --track-id, which adds to a list.
Options ParseOptions(int argc, char** argv) {
  Options o;
  std::vector<uint32_t> trackIds;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Moves i past the value so that the loop doesn't read it as an argument. The value is taken
    // even when it starts with a dash, which lets "-o -" work. a still views the option's own
    // text, so messages name the option.
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(a) + " needs a value");
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.showVersion = true;
    } else if (a == "--threads") {
      // The minimum of 1 leaves 0 free to mean "not given" in RunEncode; --frames and --keyint
      // rely on the same rule.
      o.threads = uint32_t(Number(a, value(), 1, 256));
    } else if (a == "--frames") {
      o.maxFrames = uint32_t(Number(a, value(), 1, 1000000));
    } else if (a == "-o") {
      o.output = value();
    } else if (a == "-q") {
      o.quiet = true;
    } else if (a == "--quality") {
      o.quality = uint32_t(Number(a, value(), 1, 100));
    } else if (a == "--bitrate") {
      // When both are given, the rate wins over --quality in either order, as RunEncode then takes
      // lambda from the rate control.
      o.bitrate = ParseBitrate(value());
    } else if (a == "--keyint") {
      o.keyInterval = uint32_t(Number(a, value(), 1, 1000000));
    } else if (a == "--preset") {
      const std::string_view p = value();
      if (p == "fast") {
        o.preset = zelk::enc::Preset::kFast;
      } else if (p == "medium") {
        o.preset = zelk::enc::Preset::kMedium;
      } else if (p == "slow") {
        o.preset = zelk::enc::Preset::kSlow;
      } else {
        throw std::invalid_argument("--preset is fast, medium or slow, not \"" + std::string(p) +
                                    "\"");
      }
    } else if (a == "--rate") {
      uint32_t num, den;
      ParseRate(value(), &num, &den);
      o.rateNum = num;
      o.rateDen = den;
    } else if (a == "--alpha") {
      o.alpha = value();
    } else if (a == "--grey") {
      o.grey = true;
    } else if (a == "--layout") {
      const std::string_view v = value();
      if (v.size() != 1 || v[0] < 'f' || v[0] > 'i')
        throw std::invalid_argument("--layout is f, g, h or i, not \"" + std::string(v) + "\"");
      o.layout = v[0];
    } else if (a == "--scale") {
      o.scaleMode = uint32_t(Number(a, value(), 0, 6));
    } else if (a == "--track-id") {
      // Only collected here; ids are matched to sound files by position after the loop, so an
      // option may stand before or after its file.
      trackIds.push_back(uint32_t(Number(a, value(), 0, 0xFFFFFFFFu)));
    } else if (a == "--audio-variant") {
      const std::string_view v = value();
      if (v == "dct") {
        o.audioVariant = zelk::enc::AudioVariant::Dct;
      } else if (v == "rdft") {
        o.audioVariant = zelk::enc::AudioVariant::Rdft;
      } else {
        throw std::invalid_argument("--audio-variant is dct or rdft, not \"" + std::string(v) +
                                    "\"");
      }
    } else if (a == "--audio-quality") {
      o.audioQuality =
          uint32_t(Number(a, value(), zelk::enc::kAudioQualityMin, zelk::enc::kAudioQualityMax));
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw std::invalid_argument("unknown option " + std::string(a));
    } else {
      // A lone "-" also arrives here, as the name for standard input.
      inputs.emplace_back(a);
    }
  }
  // Returns before the checks for required files, so --help works alone. An invalid option
  // elsewhere on the line has still thrown by now.
  if (o.help || o.showVersion) return o;
  if (o.output.empty()) throw std::invalid_argument("no output file (-o OUT.zlk)");
  if (inputs.empty()) throw std::invalid_argument("no video input (VIDEO.y4m)");
  o.video = inputs[0];
  // inputs is known not to be empty here; otherwise size() - 1 would wrap around.
  if (inputs.size() - 1 > 256) throw std::invalid_argument("at most 256 sound tracks");
  if (trackIds.size() > inputs.size() - 1)
    throw std::invalid_argument("more --track-id options than sound files");
  for (size_t t = 1; t < inputs.size(); ++t) {
    // Files beyond the given ids use their own position: two sounds with a single "--track-id 5"
    // get 5 and 1. With "--track-id 1" both would get 1, which the loop below refuses.
    const uint32_t id = t - 1 < trackIds.size() ? trackIds[t - 1] : uint32_t(t - 1);
    for (const AudioInput& earlier : o.audio) {
      // A player asks for tracks by id, and only the first of an id can be asked for.
      if (earlier.trackId == id)
        throw std::invalid_argument("track id " + std::to_string(id) + " is given to both " +
                                    earlier.path + " and " + inputs[t] +
                                    "; give each track its own --track-id");
    }
    o.audio.push_back({inputs[t], id});
  }
  return o;
}

}  // namespace zelkenc
