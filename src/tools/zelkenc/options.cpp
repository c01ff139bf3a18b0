#include "options.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace zelkenc {

const char kUsage[] =
    "usage: zelkenc -o OUT.zlk [options] VIDEO.y4m [AUDIO.wav ...]\n"
    "  -o FILE                 the movie to write\n"
    "  --quality Q             constant quality, 1 (smallest) to 100 (best); default 60\n"
    "  --bitrate BYTES         a data rate in bytes per second, met over every second\n"
    "                          (in place of --quality)\n"
    "  --keyint N              a key frame at least every N frames (default 10 seconds)\n"
    "  --preset fast|medium|slow   speed against size (default medium)\n"
    "  --rate N[/D]            frame rate (default: the Y4M header's)\n"
    "  --alpha FILE.y4m        the alpha plane, from that stream's luma\n"
    "  --grey                  a grey movie (no chroma)\n"
    "  --version f|g|h|i       file layout (default i)\n"
    "  --scale MODE            scaling mode 0 to 6 written into the header\n"
    "  --track-id N            the id of the next sound track (default 0, 1, 2, ...)\n"
    "  --audio-variant dct|rdft  sound transform (default dct)\n"
    "  --audio-quality Q       sound quality, 1 to 100 (default 70)\n"
    "  -q                      no progress and no summary\n";

namespace {

uint64_t Number(std::string_view option, std::string_view text, uint64_t lo, uint64_t hi) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    throw std::invalid_argument(std::string(option) + " takes a number from " + std::to_string(lo) +
                                " to " + std::to_string(hi) + ", not \"" + std::string(text) +
                                "\"");
  return v;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  std::vector<uint32_t> trackIds;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(a) + " needs a value");
      return argv[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
    } else if (a == "-o") {
      o.output = value();
    } else if (a == "-q") {
      o.quiet = true;
    } else if (a == "--quality") {
      o.quality = uint32_t(Number(a, value(), 1, 100));
    } else if (a == "--bitrate") {
      o.bitrate = Number(a, value(), 1, 0xFFFFFFFFull);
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
      const std::string_view r = value();
      const size_t slash = r.find('/');
      o.rateNum = uint32_t(Number(a, r.substr(0, slash), 1, 0xFFFFFFFFu));
      o.rateDen = slash == std::string_view::npos
                      ? 1u
                      : uint32_t(Number(a, r.substr(slash + 1), 1, 0xFFFFFFFFu));
    } else if (a == "--alpha") {
      o.alpha = value();
    } else if (a == "--grey") {
      o.grey = true;
    } else if (a == "--version") {
      const std::string_view v = value();
      if (v.size() != 1 || v[0] < 'f' || v[0] > 'i')
        throw std::invalid_argument("--version is f, g, h or i, not \"" + std::string(v) + "\"");
      o.version = v[0];
    } else if (a == "--scale") {
      o.scaleMode = uint32_t(Number(a, value(), 0, 6));
    } else if (a == "--track-id") {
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
    } else if (a.size() > 1 && a[0] == '-') {
      throw std::invalid_argument("unknown option " + std::string(a));
    } else {
      inputs.emplace_back(a);
    }
  }
  if (o.help) return o;
  if (o.output.empty()) throw std::invalid_argument("no output file (-o OUT.zlk)");
  if (inputs.empty()) throw std::invalid_argument("no video input (VIDEO.y4m)");
  o.video = inputs[0];
  if (inputs.size() - 1 > 256) throw std::invalid_argument("at most 256 sound tracks");
  if (trackIds.size() > inputs.size() - 1)
    throw std::invalid_argument("more --track-id options than sound files");
  for (size_t t = 1; t < inputs.size(); ++t)
    o.audio.push_back({inputs[t], t - 1 < trackIds.size() ? trackIds[t - 1] : uint32_t(t - 1)});
  return o;
}

}  // namespace zelkenc
