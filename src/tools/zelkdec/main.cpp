// zelkdec: decodes a movie through the library as fast as it can, on one or two async decode
// threads, and writes its pictures and sound as standard files.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "movieinput.h"
#include "options.h"
#include "output.h"
#include "outputsafety.h"
#include "pngframes.h"
#include "toolinfo.h"
#include "wavtracks.h"
#include "zelk/zelk.h"

namespace {

constexpr char kTool[] = "zelkdec";
using Clock = std::chrono::steady_clock;

// False when the decode could not start for another reason than a read error, which the wait
// then reports.
bool StartDecode(HZELK movie, uint32_t secondThread) {
  return ZelkDecodeFrameAsync(movie, 0, secondThread) || movie->readError;
}

// Progress and the closing summary, on a terminal only.
class Progress {
 public:
  explicit Progress(uint32_t total) : total_(total), on_(isatty(2) == 1) {}
  void Frame(uint32_t k) {
    const Clock::time_point now = Clock::now();
    if (!on_ || now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    std::fprintf(stderr, "\rframe %u/%u (%.0f%%) %.1f fps\033[K", k, total_, 100.0 * k / total_,
                 k / Seconds());
  }
  void Done(uint32_t frames) {
    if (!on_) return;
    std::fprintf(stderr, "\r\033[K%s: %u frames in %.2f s (%.1f fps)\n", kTool, frames, Seconds(),
                 Seconds() > 0 ? frames / Seconds() : 0.0);
  }

 private:
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  uint32_t total_;
  bool on_;
  Clock::time_point start_ = Clock::now(), shown_{};
};

// An output named like the input would destroy it.
bool OutputIsInput(const zelkdec::Options& o) {
  for (const std::string* out : {&o.y4mPath, &o.alphaPath, &o.percentPath, &o.wavPath}) {
    if (out->empty() || zelktool::SameFileAs(*out, {o.input}).empty()) continue;
    zelktool::Report(kTool, *out, "is the input; choose another output");
    return true;
  }
  return false;
}

int Run(const zelkdec::Options& o) {
  if (OutputIsInput(o)) return zelktool::kExitUsage;
  zelkdec::MovieInput input;
  std::string error;
  if (!input.Prepare(o.input, &error)) {
    zelktool::Report(kTool, "", error);
    return zelktool::kExitFailure;
  }
  zelkdec::WavTracks sound;
  uint32_t soundFlags = 0;
  if (!sound.Request(o, input.name(), &soundFlags, &error)) {
    zelktool::Report(kTool, o.input, zelktool::OpenFailure(input.name(), error));
    return zelktool::kExitFailure;
  }
  // PNG pictures carry the alpha plane when the movie has one.
  const bool alpha = !o.alphaPath.empty() || !o.pngPattern.empty();
  HZELK movie = ZelkOpenMovie(input.name().c_str(), soundFlags | (alpha ? ZELK_OPEN_ALPHA : 0));
  if (!movie) {
    zelktool::Report(kTool, o.input, zelktool::OpenFailure(input.name(), ZelkGetError()));
    return zelktool::kExitFailure;
  }
  struct Closer {
    HZELK movie;
    ~Closer() { ZelkCloseMovie(movie); }
  } closer{movie};
  if (!o.alphaPath.empty() && !(movie->openFlags & ZELK_OPEN_ALPHA)) {
    zelktool::Report(kTool, o.input, "the movie has no alpha plane");
    return zelktool::kExitFailure;
  }
  // The threads live as long as the process; a second start of a running one is harmless.
  ZelkStartAsyncThread(0);
  if (o.threads == 2) ZelkStartAsyncThread(1);
  const uint32_t second = o.threads == 2 ? 1 : 0;

  // From here on every output that was opened is closed complete, also when the run fails.
  std::vector<std::string> problems;
  zelkdec::FrameOutput out;
  std::vector<zelkdec::ImageFrames> images;
  const bool opened = out.Open(o, movie, &error) && sound.Open(movie, &error);
  if (!opened) problems.push_back(error);
  if (!o.pngPattern.empty()) images.emplace_back(zelkdec::ImageKind::kPng, o.pngPattern);
  if (!o.ppmPattern.empty()) images.emplace_back(zelkdec::ImageKind::kPpm, o.ppmPattern);
  const uint32_t frames = o.frames && o.frames < movie->frameCount ? o.frames : movie->frameCount;
  Progress progress(frames);
  uint32_t written = 0;
  // As a player does: the next frame decodes on the threads into the other picture set while
  // this one is written out.
  if (opened && !StartDecode(movie, second)) problems.push_back(ZelkGetError());
  for (uint32_t k = 1; problems.empty() && k <= frames; ++k) {
    ZelkDecodeFrameWait(movie);
    if (movie->readError) {
      problems.push_back(o.input + ": read error in frame " + std::to_string(k));
      break;
    }
    // Before the next decode starts, so that its sound finds the rings empty.
    sound.Drain(movie);
    const uint32_t changedPercent = ZelkGetChangedPercent(movie);
    if (k < frames) {
      ZelkAdvanceFrame(movie);
      if (!StartDecode(movie, second)) problems.push_back(ZelkGetError());
    }
    // With a single picture set (a one-frame movie) nothing decodes meanwhile.
    out.Write(movie, changedPercent);
    for (zelkdec::ImageFrames& image : images) {
      if (!image.Write(movie, k, &error)) problems.push_back(error);
    }
    if (out.failed() || sound.failed()) break;
    written = k;
    progress.Frame(k);
  }
  ZelkDecodeFrameWait(movie);
  const size_t before = problems.size();
  out.Close(&problems);
  sound.Close(&problems);
  if (problems.empty()) {
    progress.Done(written);
    return 0;
  }
  for (const std::string& p : problems) zelktool::Report(kTool, "", p);
  if (before > 0 && opened) {
    std::fprintf(stderr, "%s: the outputs hold the %u frame%s decoded before the failure\n", kTool,
                 written, written == 1 ? "" : "s");
  }
  return zelktool::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  zelkdec::Options options;
  std::string error;
  if (!zelkdec::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "%s: %s\nTry 'zelkdec --help' for more information.\n", kTool,
                 error.c_str());
    return zelktool::kExitUsage;
  }
  if (options.help) {
    std::fputs(zelkdec::kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : zelktool::kExitFailure;
  }
  if (options.version) {
    zelktool::PrintVersion(kTool);
    return std::fflush(stdout) == 0 ? 0 : zelktool::kExitFailure;
  }
  return Run(options);
}
