// Sound: the pump's cost per second of sound (16-bit and 8-bit devices), and the sound thread's
// share of one processor while four movies play in real time (counter "cpu_share", percent).
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/sound/zelksoundservice.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace {

using namespace zelk;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kBytesPerSecond = 44100 * 4;  // 16-bit stereo
constexpr uint32_t kBufferBytes = 8832;          // a 50 ms device buffer

// A device that takes buffers while less than 400 ms are queued and plays in real time (or, for
// the pump's cost, instantly).
struct Device {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kBufferBytes);
  bool realTime = false;
  Clock::time_point start = Clock::now();
  uint64_t submitted = 0;
  uint64_t Played() const {
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    return uint64_t(s * kBytesPerSecond);
  }
};

Device* DeviceOf(AudioTrack* t) {
  Device* d;
  std::memcpy(&d, t->backEndArea, sizeof(d));
  return d;
}

const AudioTrackOps kOps = {
    [](AudioTrack* t) {
      Device* d = DeviceOf(t);
      return int(!d->realTime || d->submitted < d->Played() + 8 * kBufferBytes);
    },
    [](AudioTrack* t, void** dest, uint32_t* capacity) {
      Device* d = DeviceOf(t);
      *dest = d->buffer.data();
      *capacity = t->eightBit ? kBufferBytes / 2 : kBufferBytes;
      return 1;
    },
    [](AudioTrack* t, uint32_t bytes) {
      DeviceOf(t)->submitted += bytes;
      return 1;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// A movie record with one playing track whose ring holds about one second and a half.
struct Movie {
  ZelkMovie m{};
  AudioTrack track{};
  Device device;
  std::vector<uint8_t> ring = std::vector<uint8_t>(kBytesPerSecond * 3 / 2 + 64);

  explicit Movie(bool eightBit) {
    Device* d = &device;
    std::memcpy(track.backEndArea, &d, sizeof(d));
    track.ops = kOps;
    track.eightBit = eightBit;
    track.lowWater = kBufferBytes;
    track.endFrame = 1000;
    uint8_t* start = ring.data() + (16 - reinterpret_cast<uintptr_t>(ring.data()) % 16);
    track.ring.bufferSize = kBytesPerSecond * 3 / 2 & ~15u;
    track.ring.bufferStart = start;
    track.ring.bufferEnd = start + track.ring.bufferSize;
    track.ring.readPos = track.ring.writePos = start;
    m.tracks = &track;
    m.playingTrackCount = 1;
    m.framesDecoded = 1;
    m.frameNum = 2;
  }
  // Appends `bytes` to the ring as the frame decode does (the ring is never full here).
  void Write(uint32_t bytes) {
    AudioRing& r = track.ring;
    uint8_t* w = AudioRingLoad(r.writePos);
    if (w == r.bufferEnd) w = r.bufferStart;
    const uint32_t first = std::min<uint32_t>(bytes, uint32_t(r.bufferEnd - w));
    std::memset(w, 0x21, first);
    std::memset(r.bufferStart, 0x21, bytes - first);
    AudioRingPublish(r.writePos, bytes > first ? r.bufferStart + (bytes - first) : w + first);
  }
};

void BM_PumpOneSecondOfSound(benchmark::State& state) {
  Movie movie(state.range(0) == 8);
  movie.track.serviceMode = 1;
  for (auto _ : state) {
    movie.Write(kBytesPerSecond);
    PumpSound(&movie.m);
    benchmark::DoNotOptimize(movie.device.submitted);
  }
  state.SetLabel(state.range(0) == 8 ? "8-bit device" : "16-bit device");
}
BENCHMARK(BM_PumpOneSecondOfSound)->Arg(16)->Arg(8);

// CPU time of the thread named `name` in nanoseconds, from the scheduler's statistics.
uint64_t ThreadCpuNs(const char* name) {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return 0;
  uint64_t ns = 0;
  while (dirent* e = readdir(dir)) {
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    std::string comm;
    std::getline(std::ifstream(task + "/comm"), comm);
    if (comm == name) std::ifstream(task + "/schedstat") >> ns;
  }
  closedir(dir);
  return ns;
}

void BM_SoundThreadWithFourMovies(benchmark::State& state) {
  EnsureGlobals();
  std::vector<std::unique_ptr<Movie>> movies;
  for (int k = 0; k < 4; ++k) {
    movies.push_back(std::make_unique<Movie>(false));
    Movie& mv = *movies.back();
    mv.device.realTime = true;
    NuvLockCreate(&mv.m.soundLock, NUV_LOCK_TIMED);
    mv.track.serviceMode = 0;
  }
  SetSoundServiceIntervalMs(kSoundTickMs);
  if (!SoundServiceStart()) {
    state.SkipWithError("no sound thread");
    return;
  }
  for (auto& mv : movies) ServiceListAdd(&mv->m);
  // The decode's part: 40 ms of sound for each movie every 40 ms.
  std::atomic<bool> done{false};
  std::thread feeder([&] {
    for (auto& mv : movies) mv->Write(kBytesPerSecond / 4);
    while (!done) {
      for (auto& mv : movies) mv->Write(kBytesPerSecond / 25);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  double share = 0;
  for (auto _ : state) {
    const uint64_t cpu0 = ThreadCpuNs("Zelk Snd");
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double wall = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    share = 100.0 * double(ThreadCpuNs("Zelk Snd") - cpu0) / wall;
  }
  done = true;
  feeder.join();
  for (auto& mv : movies) ServiceListRemove(&mv->m);
  SoundServiceRelease(1);
  uint64_t played = 0;
  for (auto& mv : movies) played += mv->device.submitted;
  state.counters["cpu_share"] = share;
  state.counters["fed_MB"] = double(played) / 1e6;
  for (auto& mv : movies) NuvLockDestroy(&mv->m.soundLock);
}
BENCHMARK(BM_SoundThreadWithFourMovies)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
