#include "encodejob.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "audiotracks.h"
#include "outputfile.h"
#include "sdk/encode/containerwriter.h"
#include "sdk/encode/video/enc/ratecontrol.h"
#include "y4mreader.h"
#include "zelk/zelk.h"

namespace zelkenc {

namespace {

using zelk::enc::FrameEncoder;
using zelk::enc::FrameSettings;

// Linux names a terminal's descriptor after its device; elsewhere progress stays off.
bool StderrIsTerminal() {
  std::error_code error;
  const std::string target = std::filesystem::read_symlink("/proc/self/fd/2", error).string();
  return !error && (target.rfind("/dev/pts/", 0) == 0 || target.rfind("/dev/tty", 0) == 0);
}

std::unique_ptr<std::ifstream> OpenInput(const std::string& path) {
  auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*in) throw std::runtime_error(path + ": cannot open the file");
  return in;
}

double Psnr(uint64_t sse, uint64_t pixels) {
  if (pixels == 0) return 0;
  if (sse == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * double(pixels) / double(sse));
}

// Tracks the bytes of the last `window` frames for the peak one-second rate.
class PeakWindow {
 public:
  explicit PeakWindow(uint32_t window) : sizes_(window, 0) {}
  void Add(uint64_t bytes) {
    sum_ += bytes - sizes_[next_];
    sizes_[next_] = bytes;
    next_ = (next_ + 1) % sizes_.size();
    if (++seen_ >= sizes_.size()) peak_ = std::max(peak_, sum_);
  }
  // Over a movie shorter than the window, its average scaled to one second.
  uint64_t Peak() const {
    return seen_ >= sizes_.size() || seen_ == 0 ? peak_ : sum_ * sizes_.size() / seen_;
  }

 private:
  std::vector<uint64_t> sizes_;
  size_t next_ = 0, seen_ = 0;
  uint64_t sum_ = 0, peak_ = 0;
};

}  // namespace

int RunEncode(const Options& o) {
  try {
    const auto videoFile = OpenInput(o.video);
    Y4mReader video(*videoFile, o.video);
    std::unique_ptr<std::ifstream> alphaFile;
    std::unique_ptr<Y4mReader> alpha;
    if (!o.alpha.empty()) {
      alphaFile = OpenInput(o.alpha);
      alpha = std::make_unique<Y4mReader>(*alphaFile, o.alpha);
      if (alpha->width() != video.width() || alpha->height() != video.height())
        throw std::runtime_error(o.alpha + ": picture size " + std::to_string(alpha->width()) +
                                 "x" + std::to_string(alpha->height()) + " differs from " +
                                 o.video + "'s " + std::to_string(video.width()) + "x" +
                                 std::to_string(video.height()));
    }
    const uint32_t rateNum = o.rateNum.value_or(video.rateNum());
    const uint32_t rateDen = o.rateDen.value_or(video.rateDen());
    AudioTracks audio(o, rateNum, rateDen);

    zelk::enc::VideoFormat format;
    format.width = video.width();
    format.height = video.height();
    format.alpha = alpha != nullptr;
    format.grey = o.grey;
    format.version = o.version;
    ZelkScaling scaling;
    ZelkInspectScaling(o.scaleMode, &scaling);
    format.displayedWidth = scaling.widthFactor * video.width();

    zelk::enc::MovieSpec layout;
    layout.version = o.version;
    layout.width = video.width();
    layout.height = video.height();
    layout.frameRate = rateNum;
    layout.frameRateDiv = rateDen;
    layout.flags = (o.grey ? 0x20000u : 0) | (alpha ? 0x100000u : 0) | (o.scaleMode << 28);
    layout.tracks = audio.Specs();

    // The reader's one-second window: the rate rounded to whole frames.
    const uint32_t perSecond = std::max(1u, (rateNum + rateDen / 2) / rateDen);
    const uint32_t keyInterval = o.keyInterval ? o.keyInterval : 10 * perSecond;
    OutputFile output(o.output);
    zelk::enc::ContainerWriter writer(layout, output.packets());
    FrameEncoder encoder(format);
    std::unique_ptr<zelk::enc::RateControl> rate;
    const uint64_t skipBytes = encoder.SkipFrameBytes();
    if (o.bitrate) rate = std::make_unique<zelk::enc::RateControl>(o.bitrate, perSecond, skipBytes);

    const bool progress = !o.quiet && StderrIsTerminal();
    std::error_code sizeError;
    const uint64_t inputBytes = std::filesystem::file_size(o.video, sizeError);
    const uint64_t frameBytes = 6 + uint64_t{video.width()} * video.height() +
                                2 * uint64_t{(video.width() + 1) / 2} * ((video.height() + 1) / 2);
    const uint64_t expected = sizeError ? 0 : inputBytes / frameBytes;
    const auto start = std::chrono::steady_clock::now();
    auto lastShown = start;

    zelk::enc::FrameSettings settings;
    settings.preset = o.preset;
    settings.lambda = zelk::enc::LambdaForQuality(o.quality);
    Y4mPicture picture, alphaPicture;
    zelk::enc::FrameSpec frame;
    uint64_t sse[3] = {}, pixels[3] = {}, totalBytes = 0;
    PeakWindow peak(perSecond);
    uint32_t frames = 0, sinceKey = 0;
    bool rateMissed = false;
    uint64_t largestAudio = 0;
    while (video.Next(picture)) {
      // Readers take at most a million index slots.
      if (frames == 1000000)
        throw std::runtime_error(o.video + ": more than 1000000 pictures, the most a movie holds");
      if (alpha && !alpha->Next(alphaPicture))
        throw std::runtime_error(o.alpha + ": fewer pictures than " + o.video);
      const uint32_t cw = (picture.width + 1) / 2;
      const zelk::enc::SourcePicture source{
          picture.y.data(), picture.u.data(),
          picture.v.data(), alpha ? alphaPicture.y.data() : nullptr,
          picture.width,    cw,
          picture.width};
      const bool intervalKey = frames == 0 || sinceKey + 1 >= keyInterval;
      frame.key = intervalKey || encoder.IsSceneCut(source);
      audio.NextPackets(frame.audio);
      uint64_t audioBytes = 4 * audio.count();
      for (const auto& part : frame.audio) audioBytes += part.size();
      // Frames to come carry as much sound as the most a frame has carried so far, and a
      // quarter more in case the sound grows richer.
      largestAudio = std::max(largestAudio, audioBytes);
      if (rate) rate->SetFloor(skipBytes + largestAudio + largestAudio / 4 + 1);
      // Packets are padded to an even size.
      auto packetSize = [&] {
        const uint64_t bytes = audioBytes + frame.video.size();
        return bytes + (bytes & 1);
      };
      for (int attempt = 0;; ++attempt) {
        if (rate) settings.lambda = rate->lambda();
        frame.video = encoder.Encode(source, frame.key, settings);
        if (!rate || packetSize() <= rate->Allowance(frame.key)) break;
        // Over the second's allowance: code the picture again at a dearer bit, while that can
        // still make it smaller.
        if (attempt >= 8 || rate->lambda() >= zelk::enc::RateControl::kMaxLambda) {
          if (frame.key && !intervalKey) {
            // A scene cut the rate cannot pay for is predicted from the picture before.
            frame.key = false;
            attempt = -1;
            encoder.Rewind();
            continue;
          }
          if (!o.quiet && !rateMissed && packetSize() > rate->Room())
            std::fprintf(stderr, "zelkenc: warning: frame %u does not fit in %llu bytes a second\n",
                         frames, static_cast<unsigned long long>(o.bitrate));
          rateMissed = rateMissed || packetSize() > rate->Room();
          break;
        }
        encoder.Rewind();
        rate->Tighten();
      }
      // The encoder decodes each plane it writes: a difference is a fault of ours, and the
      // movie would go wrong from there on.
      if (!encoder.ReconstructionMatches())
        throw std::runtime_error("internal error: frame " + std::to_string(frames) +
                                 " decodes differently from what the encoder holds");
      writer.AddFrame(frame);
      const uint64_t packetBytes = packetSize();
      if (rate) rate->Record(packetBytes);
      totalBytes += packetBytes;
      peak.Add(packetBytes);
      sinceKey = frame.key ? 0 : sinceKey + 1;
      for (int i = 0; i < 3; ++i) {
        sse[i] += encoder.LastErrors()[i].sse;
        pixels[i] += encoder.LastErrors()[i].pixels;
      }
      ++frames;
      const auto now = std::chrono::steady_clock::now();
      if (progress && now - lastShown > std::chrono::milliseconds(250)) {
        lastShown = now;
        const double seconds = std::chrono::duration<double>(now - start).count();
        const double fps = frames / seconds;
        std::fprintf(stderr, "\rframe %u  %.1f fps  %llu bytes", frames, fps,
                     static_cast<unsigned long long>(totalBytes));
        if (expected > frames)
          std::fprintf(stderr, "  %.0f s left", double(expected - frames) / fps);
        std::fflush(stderr);
      }
    }
    if (frames == 0) throw std::runtime_error(o.video + ": no pictures");
    // The hints are settled once every packet is known.
    const std::vector<zelk::enc::TrackSpec> tracks = audio.Specs();
    for (size_t t = 0; t < tracks.size(); ++t) writer.SetTrackBufferHint(t, tracks[t].bufferHint);
    output.Commit(writer.Head());
    if (progress) std::fprintf(stderr, "\r\033[K");
    if (!o.quiet) {
      const double average = double(totalBytes) * rateNum / rateDen / frames;
      std::printf("%s: %u frames, %llu bytes, %.0f bytes/s average, %llu bytes/s peak, PSNR Y %.2f",
                  o.output.c_str(), frames,
                  static_cast<unsigned long long>(totalBytes + writer.Head().size()), average,
                  static_cast<unsigned long long>(peak.Peak()), Psnr(sse[0], pixels[0]));
      if (!o.grey) std::printf(" U %.2f V %.2f", Psnr(sse[1], pixels[1]), Psnr(sse[2], pixels[2]));
      std::printf(" dB");
      for (size_t t = 0; t < audio.count(); ++t)
        std::printf(", track %zu SNR %.1f dB", t, audio.SignalToNoiseDb(t));
      std::printf("\n");
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelkenc: %s\n", e.what());
    return 1;
  }
}

}  // namespace zelkenc
