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
#include "toolinfo.h"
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

// An input stream: the file, or standard input for "-".
class Input {
 public:
  explicit Input(const std::string& path) {
    if (path == "-") return;
    file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file_) throw std::runtime_error(path + ": " + zelktool::SystemReason());
  }
  std::istream& stream() { return file_ ? *file_ : std::cin; }

 private:
  std::unique_ptr<std::ifstream> file_;
};

double Psnr(uint64_t sse, uint64_t pixels) {
  if (pixels == 0) return 0;
  if (sse == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * double(pixels) / double(sse));
}

// The peak data rate as readers find it in the index (zelkinfo's "Peak data rate"): the most
// bytes in any run of a second's whole frames (the rate rounded), in bytes per second at the
// movie's rate; a movie shorter than a second has its bytes scaled to one.
double IndexPeak(const std::vector<uint8_t>& head) {
  ZelkFileHeader h;
  ZelkFileTables t;
  if (ZelkInspectHeader(head.data(), head.size(), &h) ||
      ZelkInspectTables(&h, head.data() + ZELK_HEADER_BYTES, head.size() - ZELK_HEADER_BYTES, &t))
    return 0;
  const double fps = double(h.frameRate) / h.frameRateDiv;
  return t.peakSecondBytes * fps / t.wholeFramesPerSecond;
}

// Says when a sound track and the pictures last differently, and what the movie does about it:
// each frame carries its share of the sound, so sound past the last picture is cut and a
// shorter track ends in silence.
void WarnLengths(const AudioTracks& audio, uint32_t frames, uint32_t rateNum, uint32_t rateDen) {
  const double pictureSeconds = double(frames) * rateDen / rateNum;
  for (size_t t = 0; t < audio.count(); ++t) {
    if (audio.sampleFrames(t) == 0) continue;
    const double soundSeconds = double(audio.sampleFrames(t)) / audio.sampleRate(t);
    const double difference = soundSeconds - pictureSeconds;
    if (std::abs(difference) * rateNum <= rateDen) continue;  // within one frame
    std::fprintf(
        stderr, "zelkenc: warning: %s: the sound lasts %.2f s, the pictures %.2f s: %s %.2f s\n",
        audio.path(t).c_str(), soundSeconds, pictureSeconds,
        difference > 0 ? "the movie cuts the last" : "the movie plays silence for the last",
        std::abs(difference));
  }
}

}  // namespace

int RunEncode(const Options& o) {
  try {
    Input videoFile(o.video);
    Y4mReader video(videoFile.stream(), o.video);
    std::unique_ptr<Input> alphaFile;
    std::unique_ptr<Y4mReader> alpha;
    if (!o.alpha.empty()) {
      alphaFile = std::make_unique<Input>(o.alpha);
      alpha = std::make_unique<Y4mReader>(alphaFile->stream(), o.alpha);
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
    format.version = o.layout;
    ZelkScaling scaling;
    ZelkInspectScaling(o.scaleMode, &scaling);
    format.displayedWidth = scaling.widthFactor * video.width();

    zelk::enc::MovieSpec layout;
    layout.version = o.layout;
    layout.width = video.width();
    layout.height = video.height();
    layout.frameRate = rateNum;
    layout.frameRateDiv = rateDen;
    layout.flags = (o.grey ? ZELK_MOVIE_GREY : 0) | (alpha ? ZELK_MOVIE_ALPHA : 0) |
                   (o.scaleMode << ZELK_MOVIE_SCALE_SHIFT);
    layout.tracks = audio.Specs();

    // The reader's one-second window: the rate rounded to whole frames.
    const uint32_t perSecond =
        uint32_t(std::max<uint64_t>(1, (uint64_t(rateNum) + rateDen / 2) / rateDen));
    if (perSecond > ZELK_MAX_WHOLE_FPS)
      throw std::runtime_error(o.video + ": a frame rate of " + std::to_string(rateNum) + "/" +
                               std::to_string(rateDen) + " is more than the " +
                               std::to_string(ZELK_MAX_WHOLE_FPS) +
                               " frames a second that a movie can play");
    const uint32_t keyInterval =
        o.keyInterval ? o.keyInterval : uint32_t(std::min<uint64_t>(10ull * perSecond, 1000000));
    OutputFile output(o.output);
    zelk::enc::ContainerWriter writer(layout, output.packets());
    FrameEncoder encoder(format);
    std::unique_ptr<zelk::enc::RateControl> rate;
    const uint64_t skipBytes = encoder.SkipFrameBytes();
    if (o.bitrate) rate = std::make_unique<zelk::enc::RateControl>(o.bitrate, perSecond, skipBytes);

    const bool progress = !o.quiet && StderrIsTerminal();
    std::error_code sizeError;
    const uint64_t inputBytes = o.video == "-" ? 0 : std::filesystem::file_size(o.video, sizeError);
    const uint64_t frameBytes = 6 + uint64_t{video.width()} * video.height() +
                                2 * uint64_t{(video.width() + 1) / 2} * ((video.height() + 1) / 2);
    uint64_t expected = sizeError ? 0 : inputBytes / frameBytes;
    if (o.maxFrames && (expected == 0 || expected > o.maxFrames)) expected = o.maxFrames;
    const auto start = std::chrono::steady_clock::now();
    auto lastShown = start;

    zelk::enc::FrameSettings settings;
    settings.preset = o.preset;
    settings.threads = o.threads ? o.threads : zelk::enc::AvailableCores();
    settings.lambda = zelk::enc::LambdaForQuality(o.quality);
    Y4mPicture picture, alphaPicture;
    zelk::enc::FrameSpec frame;
    uint64_t sse[3] = {}, pixels[3] = {}, totalBytes = 0;
    uint32_t frames = 0, sinceKey = 0;
    bool rateMissed = false;
    uint64_t largestAudio = 0;
    while ((!o.maxFrames || frames < o.maxFrames) && video.Next(picture)) {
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
        const double kbits = double(totalBytes) * 8 / 1000 * rateNum / rateDen / frames;
        if (expected >= frames) {
          std::fprintf(stderr, "\rframe %u/%llu (%.0f%%) %.1f fps %.0f kbit/s eta %.0f s\033[K",
                       frames, static_cast<unsigned long long>(expected),
                       100.0 * frames / double(expected), fps, kbits,
                       double(expected - frames) / fps);
        } else {
          std::fprintf(stderr, "\rframe %u %.1f fps %.0f kbit/s\033[K", frames, fps, kbits);
        }
        std::fflush(stderr);
      }
    }
    if (frames == 0) throw std::runtime_error(o.video + ": no pictures");
    // The hints are settled once every packet is known.
    const std::vector<zelk::enc::TrackSpec> tracks = audio.Specs();
    for (size_t t = 0; t < tracks.size(); ++t) writer.SetTrackBufferHint(t, tracks[t].bufferHint);
    output.Commit(writer.Head());
    if (progress) std::fprintf(stderr, "\r\033[K");
    if (!o.quiet) WarnLengths(audio, frames, rateNum, rateDen);
    if (!o.quiet) {
      // With the movie on standard output, the summary goes to standard error.
      FILE* summary = o.output == "-" ? stderr : stdout;
      const double average = double(totalBytes) * rateNum / rateDen / frames;
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(
          summary,
          "%s: %u frames, %llu bytes, %.0f bytes/s average, %.0f bytes/s peak, PSNR Y %.2f",
          o.output.c_str(), frames,
          static_cast<unsigned long long>(totalBytes + writer.Head().size()), average,
          IndexPeak(writer.Head()), Psnr(sse[0], pixels[0]));
      if (!o.grey)
        std::fprintf(summary, " U %.2f V %.2f", Psnr(sse[1], pixels[1]), Psnr(sse[2], pixels[2]));
      std::fprintf(summary, " dB");
      for (size_t t = 0; t < audio.count(); ++t)
        std::fprintf(summary, ", track %zu SNR %.1f dB", t, audio.SignalToNoiseDb(t));
      std::fprintf(summary, "; %.2f s, %.1f fps\n", elapsed, elapsed > 0 ? frames / elapsed : 0.0);
      if (std::fflush(summary) != 0 || std::ferror(summary))
        throw std::runtime_error(std::string("the summary: ") + zelktool::SystemReason());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelkenc: %s\n", e.what());
    return 1;
  }
}

}  // namespace zelkenc
