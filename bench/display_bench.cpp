// Showing a 1920x1080 frame through the display buffer on SDL's offscreen driver: lock, convert,
// unlock and blit of the whole picture in each blit style, as a ratio ("vs_convert") to
// ZelkConvertFrame alone into plain memory in the same format, timed in the same process.
#if defined(ZELK_DISPLAY_SDL2)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "tests/decode/frame/doframe_movies.h"
#include "zelk/zelkdisplay.h"

namespace {

constexpr uint32_t kWidth = 1920, kHeight = 1080;

struct Stage {
  std::vector<uint8_t> bytes;
  HZELK movie = nullptr;
  SDL_Window* window = nullptr;

  Stage() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    zelk::test::PictureMovieRecipe r;
    r.width = kWidth;
    r.height = kHeight;
    r.frames = 1;
    r.rawEvery = 3;
    bytes = zelk::test::MakePictureMovie(r);
    ZelkStartAsyncThread(0);
    movie = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
    if (!movie) return;
    ZelkDecodeFrameAsync(movie, 0, 0);
    ZelkDecodeFrameWait(movie);
    window = SDL_CreateWindow("zelk display bench", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

// Seconds per ZelkConvertFrame of the whole picture into plain memory, best of a few.
double ConvertAlone(HZELK movie, uint32_t format, int32_t pitch) {
  std::vector<uint8_t> dest(size_t(pitch) * kHeight * 2);
  double best = 1e9;
  for (int i = 0; i < 8; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ZelkConvertFrame(movie, dest.data(), pitch, kHeight, kWidth, kHeight,
                     format | ZELK_CONVERT_ALL);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = s < best ? s : best;
  }
  return best;
}

void BM_DisplayStyle(benchmark::State& state) {
  Stage& stage = TheStage();
  if (!stage.window) return state.SkipWithError("no SDL window");
  const uint32_t style = uint32_t(state.range(0));
  ZelkDisplayBuffer* b = DisplayBufferOpen(stage.window, kWidth, kHeight, style);
  if (!b) return state.SkipWithError(DisplayBufferGetError());
  DisplayBufferLock(b);
  const int32_t pitch = b->pitch;
  DisplayBufferUnlock(b);
  const uint32_t format = b->flags & ZELK_BUFFER_FORMAT_MASK;
  const double alone = ConvertAlone(stage.movie, format, pitch);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    DisplayBufferLock(b);
    ZelkConvertFrame(stage.movie, b->memory, b->pitch, kHeight, kWidth, kHeight,
                     b->flags | ZELK_CONVERT_ALL);
    DisplayBufferUnlock(b);
    DisplayBufferBlit(b, nullptr, 0);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["vs_convert"] = total / double(state.iterations()) / alone;
  state.SetLabel(DisplayBufferStyleName(b));
  DisplayBufferClose(b);
}
BENCHMARK(BM_DisplayStyle)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
