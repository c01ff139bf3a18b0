// The player's cost while it plays a 1920 x 1080 movie at its own rate (25 fps): the process's
// CPU time per second of playback (decode threads included), the conversion's and the blit's
// (the changed rectangles copied into an in-memory display) on the player's thread, and the
// share that the player's thread spends outside both (the loop, the clock calls, the sleeps). The
// player core runs with the real library and a host without a window.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "src/tools/zelkplay/core/library.h"
#include "src/tools/zelkplay/core/player.h"
#include "tests/decode/frame/doframe_movies.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kFrames = 50;

// Seconds used on a CPU clock. With the thread clock, both readings of a difference have to come
// from the same thread.
double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const std::string& MovieFile() {
  // Built and written once per process, at the first call. The stream is a temporary, closed at
  // the end of its statement, so the file is complete before its path is handed out.
  static const std::string path = [] {
    zelk::test::PictureMovieRecipe r;
    r.width = 1920, r.height = 1080, r.frames = kFrames, r.keyEvery = 25, r.rawEvery = 2;
    std::vector<uint8_t> bytes = zelk::test::MakePictureMovie(r);
    std::string p = (fs::temp_directory_path() / "zelkplay_bench_1080p.zlk").string();
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }();
  return path;
}

// The real library, with the conversion's CPU time on the player's thread counted.
class TimedLibrary final : public zelkplay::Library {
 public:
  // Calls go straight on to this library; only ConvertFrame adds something, its timing.
  zelkplay::Library& l = zelkplay::ZelkLibrary();
  double convertSeconds = 0;
  int StartAsyncThread(uint32_t n) override { return l.StartAsyncThread(n); }
  const char* UseSoundOutput(int32_t n) override { return l.UseSoundOutput(n); }
  void SetFileOffset(uint64_t o) override { l.SetFileOffset(o); }
  void SetFrameRate(uint32_t r, uint32_t d) override { l.SetFrameRate(r, d); }
  void SetSoundTracks(uint32_t c, const uint32_t* i) override { l.SetSoundTracks(c, i); }
  void SetSimulate(uint32_t r) override { l.SetSimulate(r); }
  void SetIoBufferSize(uint32_t b) override { l.SetIoBufferSize(b); }
  HZELK OpenMovie(const char* n, uint32_t f) override { return l.OpenMovie(n, f); }
  void CloseMovie(HZELK m) override { l.CloseMovie(m); }
  const char* GetError() override { return l.GetError(); }
  int ShouldWait(HZELK m) override { return l.ShouldWait(m); }
  int DecodeFrameAsync(HZELK m, uint32_t a, uint32_t b) override {
    return l.DecodeFrameAsync(m, a, b);
  }
  int DecodeFrameWait(HZELK m) override { return l.DecodeFrameWait(m); }
  void AdvanceFrame(HZELK m) override { l.AdvanceFrame(m); }
  int Pause(HZELK m, int p) override { return l.Pause(m, p); }
  int32_t ConvertFrame(HZELK m, void* d, int32_t p, uint32_t dh, uint32_t w, uint32_t h,
                       uint32_t f) override {
    // The thread's clock stands still while the thread sleeps or waits and leaves out the decode
    // threads, so only the conversion's own work is added.
    double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    int32_t r = l.ConvertFrame(m, d, p, dh, w, h, f);
    convertSeconds += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    return r;
  }
  int32_t GetDirtyRects(HZELK m, uint32_t f) override { return l.GetDirtyRects(m, f); }
  const ZelkRect* DirtyRects(HZELK m) override { return l.DirtyRects(m); }
  void GetRealtime(HZELK m, ZelkRealtimeStats* s) override { l.GetRealtime(m, s); }
  void GetSummary(HZELK m, ZelkPlaybackSummary* s) override { l.GetSummary(m, s); }
  std::vector<zelkplay::PlayingTrack> PlayingTracks(HZELK m) override { return l.PlayingTracks(m); }
  void SetSpeakers(HZELK m, uint32_t id, const uint32_t* s, uint32_t n) override {
    l.SetSpeakers(m, id, s, n);
  }
};

// A 32-bit picture in memory; the blit copies the changed rectangles into a second one, as a
// window's back buffer would receive them.
class MemoryDisplay final : public zelkplay::Display {
 public:
  // `shown_` starts as a copy of `pixels_`, which works because `pixels_` is declared, and so
  // initialised, first. `blitSeconds` has to outlive the display.
  MemoryDisplay(uint32_t w, uint32_t h, double* blitSeconds)
      : w_(w), h_(h), pixels_(size_t{w} * h), shown_(pixels_), blitSeconds_(blitSeconds) {}
  // Four bytes per pixel, which the pitch in Lock and the uint32_t pictures depend on; another
  // format here means changing those too.
  uint32_t ConvertFlags() override { return ZELK_XRGB32; }
  uint32_t BufferFlags() override { return 0; }
  // Hands out the first picture, into which the player converts; at 1920 wide its pitch is 7680
  // bytes.
  bool Lock(zelkplay::PixelArea* a) override {
    *a = {pixels_.data(), int32_t(w_ * 4), h_};
    return true;
  }
  void Unlock() override {}
  void Blit(const ZelkRect* rects, int32_t count) override {
    double start = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    Copy(rects, count);
    *blitSeconds_ += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
  }
  // A null `rects` stands for the whole picture, whatever the count; a count of 0 with a real
  // pointer copies nothing. The rectangles have to lie inside the picture, as they index it
  // directly.
  void Copy(const ZelkRect* rects, int32_t count) {
    ZelkRect all{0, 0, int32_t(w_), int32_t(h_)};
    if (!rects) rects = &all, count = 1;
    // Both pictures have the same layout, so one index serves for both: the rectangle at x = 16, y
    // = 2 starts at pixel 2 * 1920 + 16 = 3856.
    for (int32_t i = 0; i < count; ++i)
      for (int32_t y = rects[i].y; y < rects[i].y + rects[i].height; ++y)
        std::copy_n(&pixels_[size_t(y) * w_ + size_t(rects[i].x)], rects[i].width,
                    &shown_[size_t(y) * w_ + size_t(rects[i].x)]);
  }
  void SetScale(uint32_t, uint32_t) override {}
  void SetOffset(int32_t, int32_t) override {}
  zelkplay::DisplayDescription Describe() override { return {"memory", w_, h_, 32}; }

 private:
  uint32_t w_, h_;
  std::vector<uint32_t> pixels_, shown_;
  double* blitSeconds_;
};

// Answers the player without a window system: time and sleeping are real, window calls do nothing
// or report success, and the display is a picture in memory.
class WindowlessHost final : public zelkplay::Host {
 public:
  // Summed over the displays this host opens, each of which writes here through a pointer.
  double blitSeconds = 0;
  uint32_t Milliseconds() override {
    using namespace std::chrono;
    // Keeps the low 32 bits, so the value wraps after about 49.7 days; unsigned differences stay
    // right across one wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  uint32_t ProcessorCount() override { return std::thread::hardware_concurrency(); }
  // The only event is a Quit, delivered once after DestroyWindow has asked for it; otherwise the
  // queue is empty.
  bool PollEvent(zelkplay::Event* e) override {
    if (!quit_) return false;
    quit_ = false;
    e->kind = zelkplay::Event::Quit;
    return true;
  }
  zelkplay::Size ScreenSize() override { return {1920, 1080}; }
  // Reports success so that the player goes on as if it had a window.
  bool CreateWindow(const zelkplay::PlayerOptions&) override { return true; }
  void DestroyWindow() override { quit_ = true; }
  void SetTitle(const std::string&) override {}
  void PlaceWindow(int32_t, int32_t, uint32_t, uint32_t) override {}
  void ShowWindow(bool) override {}
  void WindowPosition(int32_t*, int32_t*) override {}
  std::unique_ptr<zelkplay::Display> OpenDisplay(uint32_t w, uint32_t h, uint32_t,
                                                 std::string*) override {
    // The display keeps the address of this host's counter, so the host has to live longer than
    // the display.
    return std::make_unique<MemoryDisplay>(w, h, &blitSeconds);
  }
  zelkplay::Size MeasureText(const char*) override { return {700, 16}; }
  void PaintBorders(zelkplay::Rect) override {}
  void FitPosition(int32_t*, int32_t*) override {}
  void DrawStatsLine(const std::string&, zelkplay::Rect) override {}
  // Goes to stderr, so that the reason for a failure shows up beside the benchmark's own error.
  void MessageBox(const char* t, const std::string& s, zelkplay::Box) override {
    std::fprintf(stderr, "%s: %s\n", t, s.c_str());
  }
  void Note(const std::string&) override {}
  std::string ProgramPath() override { return {}; }
  std::string FileSystemName(const std::string& n) override { return n; }

 private:
  bool quit_ = false;
};

void BM_PlayerAtItsRate1080p(benchmark::State& state) {
  // Fetched before the loop, so that making and writing the movie is not measured.
  const std::string& file = MovieFile();
  double cpu = 0, playerCpu = 0, convert = 0, blit = 0, wall = 0;
  for (auto _ : state) {
    // New in each iteration, so their counters start at zero. Both are declared before the player,
    // which holds on to them and is destroyed first.
    TimedLibrary lib;
    WindowlessHost host;
    zelkplay::PlayerOptions options;
    // Read before the player is constructed, so the totals cover its construction and its run; its
    // destruction comes after the last reading.
    double c0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto w0 = std::chrono::steady_clock::now();
    zelkplay::Player player(lib, host, options, file);
    if (player.Run() != 0) {
      state.SkipWithError("the movie did not play");
      return;
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    cpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    playerCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
    convert += lib.convertSeconds;
    blit += host.blitSeconds;
  }
  // Each run plays 50 frames at 25 fps, 2 seconds, so two iterations make 4. Dividing by this
  // gives costs per second of playback: 0.8 s of CPU time becomes 200 ms.
  double seconds = double(state.iterations()) * kFrames / 25.0;
  state.counters["cpu_ms_per_s"] = 1000 * cpu / seconds;
  // All three are readings of the player thread's clock, so they can be subtracted: 0.3 s less
  // 0.15 s of conversion and 0.05 s of blits leaves 0.1 s.
  double own = playerCpu - convert - blit;
  state.counters["convert_ms_per_s"] = 1000 * convert / seconds;
  state.counters["blit_ms_per_s"] = 1000 * blit / seconds;
  state.counters["own_ms_per_s"] = 1000 * own / seconds;
  // Set against the whole process, decode threads included: 0.1 s of 0.8 s is 12.5 percent.
  state.counters["own_share_pct"] = cpu > 0 ? 100 * own / cpu : 0;
  state.counters["wall_per_movie_s"] = wall / seconds;
}
// The count is fixed because an iteration lasts as long as the movie plays. Real time is reported,
// since the player's thread sleeps between frames.
BENCHMARK(BM_PlayerAtItsRate1080p)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
