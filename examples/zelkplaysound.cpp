// Plays a movie's sound through the library's public interface with a chosen sound back end,
// keeping the picture clock running as a player does (the pictures are decoded, not shown).
//
//   zelkplaysound [--backend NAME] [--track ID]... [--log FILE] MOVIE.zlk
//
// --log writes one line per frame: its number and the time (steady clock, microseconds) at which
// it became the shown frame, for measuring the picture against the recorded sound.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "zelk/zelk.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zelkplaysound [--backend NAME] [--track ID]... [--log FILE] MOVIE\n");
  std::fprintf(stderr, "back ends built here:");
  for (uint32_t i = 0; const char* name = ZelkSoundBackEndName(i); ++i)
    std::fprintf(stderr, " %s", name);
  std::fprintf(stderr, "\n");
  return 2;
}

long long MicrosecondsNow() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* backEnd = nullptr;
  const char* logName = nullptr;
  const char* movieName = nullptr;
  std::vector<uint32_t> tracks;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--backend") && i + 1 < argc) {
      backEnd = argv[++i];
    } else if (!std::strcmp(argv[i], "--track") && i + 1 < argc) {
      tracks.push_back(static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0)));
    } else if (!std::strcmp(argv[i], "--log") && i + 1 < argc) {
      logName = argv[++i];
    } else if (argv[i][0] != '-' && !movieName) {
      movieName = argv[i];
    } else {
      return Usage();
    }
  }
  if (!movieName) return Usage();
  if (!ZelkUseSoundBackEnd(backEnd)) {
    std::fprintf(stderr, "zelkplaysound: the sound back end \"%s\" cannot work here\n",
                 backEnd ? backEnd : "(default)");
    return 1;
  }
  ZelkStartAsyncThread(0);
  uint32_t flags = 0;
  if (!tracks.empty()) {
    ZelkSetSoundTracks(static_cast<uint32_t>(tracks.size()), tracks.data());
    flags |= ZELK_OPEN_TRACKS;
  }
  HZELK movie = ZelkOpenMovie(movieName, flags);
  if (!movie) {
    std::fprintf(stderr, "zelkplaysound: %s: %s\n", movieName, ZelkGetError());
    return 1;
  }
  FILE* log = logName ? std::fopen(logName, "w") : nullptr;
  if (logName && !log) {
    std::fprintf(stderr, "zelkplaysound: cannot write %s\n", logName);
    ZelkCloseMovie(movie);
    return 1;
  }

  // The frame road: wait for the frame's time, collect its decode, step on, start the next.
  ZelkDecodeFrameAsync(movie, 0, 0);
  for (;;) {
    while (ZelkShouldWait(movie)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ZelkDecodeFrameWait(movie);
    if (log) std::fprintf(log, "%u %lld\n", movie->frameNum, MicrosecondsNow());
    if (movie->frameNum >= movie->frameCount || movie->readError) break;
    ZelkAdvanceFrame(movie);
    ZelkDecodeFrameAsync(movie, 0, 0);
  }
  // The devices still hold the last part of the sound.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ZelkPlaybackSummary summary;
  ZelkGetSummary(movie, &summary);
  std::printf("%u frames in %u ms, %u sound restarts\n", summary.framesPlayed, summary.totalMs,
              summary.soundSkips);
  ZelkCloseMovie(movie);
  if (log) std::fclose(log);
  return 0;
}
