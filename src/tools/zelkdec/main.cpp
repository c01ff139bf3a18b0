// zelkdec: decodes a movie through the library as fast as it can, on one or two async decode
// threads, and writes its pictures and sound as standard files.
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "output.h"
#include "pngframes.h"
#include "wavtracks.h"
#include "zelk/zelk.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// False when the decode could not start for another reason than a read error, which the wait
// then reports.
bool StartDecode(HZELK movie, uint32_t secondThread) {
  return ZelkDecodeFrameAsync(movie, 0, secondThread) || movie->readError;
}

int Run(const zelkdec::Options& o) {
  zelkdec::WavTracks sound;
  std::string error;
  uint32_t soundFlags = 0;
  if (!sound.Request(o, &soundFlags, &error)) return Fail("zelkdec: " + error);
  HZELK movie =
      ZelkOpenMovie(o.input.c_str(), soundFlags | (o.alphaPath.empty() ? 0 : ZELK_OPEN_ALPHA));
  if (!movie) return Fail(ZelkGetError());
  struct Closer {
    HZELK movie;
    ~Closer() { ZelkCloseMovie(movie); }
  } closer{movie};
  if (!o.alphaPath.empty() && !(movie->openFlags & ZELK_OPEN_ALPHA))
    return Fail("zelkdec: the movie has no alpha plane");

  // The threads live as long as the process; a second start of a running one is harmless.
  ZelkStartAsyncThread(0);
  if (o.threads == 2 && !ZelkStartAsyncThread(1)) return Fail("zelkdec: cannot start thread 1");
  const uint32_t second = o.threads == 2 ? 1 : 0;

  zelkdec::FrameOutput out;
  if (!out.Open(o, movie, &error)) return Fail("zelkdec: " + error);
  if (!sound.Open(movie, &error)) return Fail("zelkdec: " + error);
  std::vector<zelkdec::ImageFrames> images;
  if (!o.pngPattern.empty()) images.emplace_back(zelkdec::ImageKind::kPng, o.pngPattern);
  if (!o.ppmPattern.empty()) images.emplace_back(zelkdec::ImageKind::kPpm, o.ppmPattern);
  const uint32_t frames = o.frames && o.frames < movie->frameCount ? o.frames : movie->frameCount;
  // As a player does: the next frame decodes on the threads into the other picture set while
  // this one is written out.
  if (!StartDecode(movie, second)) return Fail(ZelkGetError());
  for (uint32_t k = 1; k <= frames; ++k) {
    ZelkDecodeFrameWait(movie);
    if (movie->readError) return Fail("zelkdec: read error in frame " + std::to_string(k));
    // Before the next decode starts, so that its sound finds the rings empty.
    sound.Drain(movie);
    const uint32_t changedPercent = ZelkGetChangedPercent(movie);
    if (k < frames) {
      ZelkAdvanceFrame(movie);
      if (!StartDecode(movie, second)) return Fail(ZelkGetError());
    }
    // With a single picture set (a one-frame movie) nothing decodes meanwhile.
    if (!out.Write(movie, changedPercent, &error)) return Fail("zelkdec: " + error);
    for (zelkdec::ImageFrames& image : images)
      if (!image.Write(movie, k, &error)) return Fail("zelkdec: " + error);
  }
  if (!out.Close(&error)) return Fail("zelkdec: " + error);
  if (!sound.Close(&error)) return Fail("zelkdec: " + error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zelkdec::Options options;
  std::string error;
  if (!zelkdec::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "zelkdec: %s\n%s", error.c_str(), zelkdec::kUsage);
    return 1;
  }
  return Run(options);
}
