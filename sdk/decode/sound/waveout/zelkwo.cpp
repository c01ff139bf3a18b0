/*
 * Plays a track through a fixed set of wave buffers, using the done flag in each header to tell
 * which are free. The caller asks ready, which picks a buffer, then gets its address, fills it and
 * submits it; a submit with no buffer picked returns 0. Submits collect in memory until the start
 * threshold is reached, go to the device in one burst, and from then on are written directly. Once
 * everything written has played out, the track goes back to collecting. All state lives in the
 * track's back-end area.
 */
#include "sdk/decode/sound/waveout/zelkwo.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/nuvmem.h"

namespace zelk {
namespace {

constexpr uint32_t kUnity = 0x10000;
constexpr uint32_t kFullVolume = 0x7FFF;
constexpr RateTrackerRules kRateRules = {1600, 500};

// Null selects the system's functions. The table is looked up at each call, so changing it while a
// track is open would pass the old device to the new functions.
const WaveOutCalls* g_calls = nullptr;

const WaveOutCalls* Calls() {
  return g_calls ? g_calls : WaveOutSystemCalls();
}

WaveOutTrack& Private(AudioTrack* t) {
  return *reinterpret_cast<WaveOutTrack*>(t->backEndArea);
}

// The device sets the done flag from its own thread.
bool Done(const WaveHeader* h) {
  return std::atomic_ref<const uint32_t>(h->flags).load(std::memory_order_acquire) &
         kWaveHeaderDone;
}
// Changes the done bit alone, because the system keeps its own bits, such as the prepared mark, in
// the same word.
void SetDone(WaveHeader* h, bool done) {
  std::atomic_ref<uint32_t> flags(h->flags);
  if (done)
    flags.fetch_or(kWaveHeaderDone, std::memory_order_release);
  else
    flags.fetch_and(~kWaveHeaderDone, std::memory_order_release);
}

uint32_t RoundUp32(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + 31) & ~uint64_t(31));
}

void WriteBuffer(AudioTrack* t, int32_t index, uint32_t bytes) {
  WaveOutTrack& p = Private(t);
  if (p.device) {
    WaveHeader* h = p.headers[index];
    h->bufferLength = bytes;
    // Cleared before the write: the device may finish at any moment afterwards, and a later clear
    // could wipe out its done mark.
    SetDone(h, false);
    Calls()->write(p.device, h);
  }
  RateTrackerFeed(&p.rate, kRateRules, t, p.started != 0, bytes, Calls()->milliseconds());
}

bool DeviceOpen(AudioTrack* t) {
  WaveOutTrack& p = Private(t);
  const uint64_t bytesPerSecond = uint64_t(t->deviceRate) * t->bits * t->channels / 8;
  // One twentieth of a second, rounded up to 32 bytes: at 176400 bytes per second, 8820 becomes
  // 8832. The rounding also keeps the header pointers behind the buffers aligned.
  p.bufferBytes = RoundUp32(bytesPerSecond * 400 / 8000);
  // A fifth of a second, here 35280 rounded to 35296, so the fourth full buffer starts playback.
  // The cap lets a movie shorter than that start at all.
  p.startThreshold = std::min(RoundUp32(bytesPerSecond * 400 / 2000), p.movieBytes);
  p.started = 0;
  p.submittedBytes = 0;
  p.current = p.last = -1;
  const uint32_t pointerBytes = kWaveBuffers * sizeof(WaveHeader*);
  const uint64_t total =
      uint64_t(p.bufferBytes) * kWaveBuffers + pointerBytes + kWaveBuffers * sizeof(WaveHeader);
  // The allocator is given a 32-bit size, so a larger total is refused rather than cut short.
  if (total > 0xFFFFFFFFu) return false;
  p.data = static_cast<uint8_t*>(NuvAlloc(static_cast<uint32_t>(total), __FILE__, __LINE__));
  if (!p.data) return false;
  p.headers = reinterpret_cast<WaveHeader**>(p.data + size_t(p.bufferBytes) * kWaveBuffers);
  auto* headers =
      reinterpret_cast<WaveHeader*>(reinterpret_cast<uint8_t*>(p.headers) + pointerBytes);
  // Silence is 0x80 in unsigned 8-bit sound and 0 in signed 16-bit sound.
  std::memset(p.data, t->bits == 8 ? 0x80 : 0, size_t(p.bufferBytes) * kWaveBuffers);
  for (uint32_t i = 0; i < kWaveBuffers; ++i) {
    std::memset(&headers[i], 0, sizeof(WaveHeader));
    headers[i].data = reinterpret_cast<char*>(p.data + size_t(i) * p.bufferBytes);
    p.headers[i] = &headers[i];
  }
  p.device = Calls()->open(t->deviceRate, t->bits, t->channels);
  if (!p.device) {
    NuvFree(p.data);
    p.data = nullptr;
    p.headers = nullptr;
    return false;
  }
  for (uint32_t i = 0; i < kWaveBuffers; ++i) {
    p.headers[i]->bufferLength = p.bufferBytes;
    Calls()->prepare(p.device, p.headers[i]);
    SetDone(p.headers[i], true);  // every buffer starts free
  }
  return true;
}

void DeviceClose(AudioTrack* t) {
  WaveOutTrack& p = Private(t);
  if (p.device) {
    // The order matters: reset takes the buffers back from the device, unprepare needs them back,
    // and the memory may go only after the device is closed.
    Calls()->reset(p.device);
    for (uint32_t i = 0; i < kWaveBuffers; ++i) {
      // Submits may have shortened the length, so the value used at prepare time is put back.
      p.headers[i]->bufferLength = p.bufferBytes;
      Calls()->unprepare(p.device, p.headers[i]);
      SetDone(p.headers[i], true);
    }
    Calls()->close(p.device);
    p.device = nullptr;
  }
  NuvFree(p.data);
  p.data = nullptr;
  p.headers = nullptr;
}

// Only the side away from the pan is lowered. At volume 0x7FFF, pan 0x7FFF leaves both sides full,
// pan 0 silences the right, and pan 0xC000 brings the left down to 0x3FFF.
void ApplyVolume(AudioTrack* t) {
  WaveOutTrack& p = Private(t);
  uint32_t left = p.volume;
  uint32_t right = p.volume;
  if (p.pan > 0x7FFF)
    left = p.volume * (kUnity - p.pan) / 0x8001;
  else
    right = p.volume * p.pan / 0x7FFF;
  if (p.device) Calls()->setVolume(p.device, (left & 0xFFFF) | (right << 16));
}

int WaveOutReady(AudioTrack* t) {
  WaveOutTrack& p = Private(t);
  if (p.paused || !t->deviceOn || !p.headers) return 0;
  // Checked only after the start: while collecting, every flag is still set and would look like a
  // device that has run dry.
  if (p.started) {
    bool allDone = true;
    for (uint32_t i = 0; i < kWaveBuffers && allDone; ++i) allDone = Done(p.headers[i]);
    if (allDone) {
      // Played everything: the next submits prime the device again.
      t->underrun = 1;
      p.started = 0;
      p.submittedBytes = 0;
      p.current = p.last = -1;
    }
  }
  // Buffers finish in the order written, so the one after the last submit is the oldest. With last
  // at -1 this gives 0, and after 7 it wraps to 0.
  const int32_t candidate = (p.last + 1) % int32_t(kWaveBuffers);
  if (Done(p.headers[candidate])) {
    p.current = candidate;
    return 1;
  }
  for (uint32_t i = 0; i < kWaveBuffers; ++i) {
    if (Done(p.headers[i])) {
      p.current = static_cast<int32_t>(i);
      return 1;
    }
  }
  return 0;
}

int WaveOutGetBuffer(AudioTrack* t, void** dest, uint32_t* capacity) {
  WaveOutTrack& p = Private(t);
  if (p.current < 0) return 0;
  *dest = p.data + size_t(p.current) * p.bufferBytes;
  *capacity = p.bufferBytes;
  return 1;
}

int WaveOutSubmit(AudioTrack* t, uint32_t bytes) {
  WaveOutTrack& p = Private(t);
  if (p.current < 0) return 0;
  bytes = std::min(bytes, p.bufferBytes);
  p.submittedBytes += bytes;
  // Giving up current means each submit needs a fresh ready call first.
  p.last = p.current;
  p.current = -1;
  if (p.started) {
    WriteBuffer(t, p.last, bytes);
  } else {
    // A primed buffer plays the bytes it was given, never the rest of an earlier fill.
    p.headers[p.last]->bufferLength = bytes;
    if (p.submittedBytes >= p.startThreshold) {
      for (int32_t i = 0; i <= p.last; ++i) WriteBuffer(t, i, p.headers[i]->bufferLength);
      // Set after the burst, so the rate tracker is told that the primed buffers were fed before
      // the start.
      p.started = 1;
      p.rate.startTime = Calls()->milliseconds();
    }
  }
  return 1;
}

void WaveOutSetVolume(AudioTrack* t, uint32_t volume) {
  // Adding 1 lets 0xFFFF reach the full 0x7FFF while 0 stays 0; 0x7FFF gives 0x3FFF. Larger values
  // are caught first, which keeps the product within 32 bits.
  Private(t).volume = volume >= kUnity ? kFullVolume : (volume + 1) * kFullVolume / kUnity;
  ApplyVolume(t);
}

void WaveOutSetPan(AudioTrack* t, uint32_t pan) {
  Private(t).pan = int32_t(pan) < int32_t(kUnity) ? pan : kUnity;
  ApplyVolume(t);
}

// Returns the new state, 1 for paused. The flag is kept even without a device, and it makes ready
// return 0.
int WaveOutPause(AudioTrack* t, int pause) {
  WaveOutTrack& p = Private(t);
  if (pause) {
    if (p.device) Calls()->pause(p.device);
    p.paused = 1;
    return 1;
  }
  if (p.device) Calls()->restart(p.device);
  p.paused = 0;
  RateTrackerReset(&p.rate, t);
  return 0;
}

// Returns whether the device is on afterwards. Switching off drops the queued sound and frees the
// buffers, so switching on has to prime from the start; a failed open leaves the track off.
int WaveOutOnOff(AudioTrack* t, int on) {
  if (on && !t->deviceOn) {
    if (DeviceOpen(t)) {
      t->deviceOn = 1;
      RateTrackerReset(&Private(t).rate, t);
    }
  } else if (!on && t->deviceOn) {
    DeviceClose(t);
    t->deviceOn = 0;
    return 0;
  }
  return static_cast<int>(t->deviceOn);
}

void WaveOutClose(AudioTrack* t) {
  DeviceClose(t);
}

int WaveOutOpen(AudioTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t,
                HZELK movie) {
  // Clears the whole record, so whatever the caller stored in the track before opening is lost.
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  t->deviceRate = rate;
  t->bits = bits;
  t->channels = channels;
  t->underrun = 0;
  WaveOutTrack& p = Private(t);
  const uint64_t bytesPerSecond = uint64_t(bits / 8) * rate * channels;
  // One second stands in when the movie's length is unknown. Otherwise 5 frames at 30 per second
  // and 176400 bytes per second give 29400, which then becomes the start threshold.
  p.movieBytes = static_cast<uint32_t>(bytesPerSecond);
  if (movie && movie->frameRate && movie->frameRateDiv)
    p.movieBytes = static_cast<uint32_t>(std::min<uint64_t>(
        uint64_t(movie->frameCount) * movie->frameRateDiv * bytesPerSecond / movie->frameRate,
        0xFFFFFFFFu));
  p.volume = p.pan = kFullVolume;
  p.paused = 0;
  t->deviceOn = 1;
  t->ops = {WaveOutReady, WaveOutGetBuffer, WaveOutSubmit, WaveOutSetVolume, WaveOutSetPan,
            WaveOutPause, WaveOutOnOff,     WaveOutClose,  nullptr};
  if (!DeviceOpen(t)) return 0;
  // Counted in ring bytes: the ring holds 16-bit samples, so filling one 8-bit device buffer uses
  // up twice its size.
  t->lowWater = bits == 8 ? p.bufferBytes * 2 : p.bufferBytes;
  t->latencyMs = 0;
  return 1;
}

}  // namespace

void SetWaveOutCalls(const WaveOutCalls* calls) {
  g_calls = calls;
}

// A null result tells the caller that no wave-output functions exist in this build.
ZelkSoundOpen WaveOutInstall(void*) {
  return Calls() ? WaveOutOpen : nullptr;
}

#if !defined(ZELK_SOUND_WAVEOUT)
const WaveOutCalls* WaveOutSystemCalls() {
  return nullptr;
}
#endif

}  // namespace zelk
