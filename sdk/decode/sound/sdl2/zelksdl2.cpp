/*
 * Plays a track by pushing decoded sound into an SDL device queue. The caller asks ready for room,
 * fills the staging buffer from get buffer, and submit scales it in place and queues it. The
 * device stays held until the start amount is queued; ready watches the queue shrink, feeds the
 * rate tracker from that, and holds the device again when the queue runs empty. Pausing is a
 * separate flag, so the device runs only when started and not paused.
 */
#include "sdk/decode/sound/sdl2/zelksdl2.h"

#include <algorithm>
#include <cstring>

#include "platform/nuvmem.h"

namespace zelk {
namespace {

constexpr uint32_t kUnity = 0x10000;
constexpr uint32_t kCentre = 0x8000;
constexpr uint32_t kQueueBuffers = 8;
// The device buffer holds about 50 to 100 ms: shorter ones run dry on a busy machine (the
// sound server then plays silence in the middle of the sound).
constexpr uint32_t kDeviceBufferDivisor = 20;
constexpr uint32_t kMinDeviceSamples = 256;
// The consumption is seen in whole device buffers, so the rate is judged over 4 s at least.
constexpr RateTrackerRules kRateRules = {1600, 4000};

const Sdl2Calls* g_calls = nullptr;

const Sdl2Calls& Calls() {
  return g_calls ? *g_calls : *Sdl2SystemCalls();
}

Sdl2Track& Private(AudioTrack* t) {
  return *reinterpret_cast<Sdl2Track*>(t->backEndArea);
}

uint32_t RoundUp32(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + 31) & ~uint64_t(31));
}

uint32_t DeviceSamples(uint32_t rate) {
  // Doubles from 256 until at least a twentieth of a second is covered: 44100 / 20 is 2205, which
  // gives 4096 samples, about 93 ms.
  uint32_t samples = kMinDeviceSamples;
  while (samples < rate / kDeviceBufferDivisor) samples *= 2;
  return samples;
}

bool DeviceOpen(AudioTrack* t) {
  Sdl2Track& p = Private(t);
  const uint64_t bytesPerSecond = uint64_t(t->deviceRate) * t->bits * t->channels / 8;
  // 400/8000 of a second is 50 ms. For 44100 Hz, 16-bit stereo, 8820 bytes become 8832, the queue
  // limit 70656, and the start amount 35296 unless the movie has less sound.
  p.bufferBytes = RoundUp32(bytesPerSecond * 400 / 8000);
  p.queueBytes = p.bufferBytes * kQueueBuffers;
  p.startThreshold = std::min(RoundUp32(bytesPerSecond * 400 / 2000), p.movieBytes);
  p.started = 0;
  p.submittedBytes = 0;
  p.queuedTotal = p.consumedTotal = 0;
  p.staging = static_cast<uint8_t*>(NuvAlloc(p.bufferBytes, __FILE__, __LINE__));
  if (!p.staging) return false;
  uint32_t obtained = 0;
  p.device =
      Calls().open(t->deviceRate, t->bits, t->channels, DeviceSamples(t->deviceRate), &obtained);
  if (!p.device) {
    NuvFree(p.staging);
    p.staging = nullptr;
    return false;
  }
  t->latencyMs =
      t->deviceRate ? static_cast<uint32_t>(uint64_t(obtained) * 1000 / t->deviceRate) : 0;
  return true;
}

void DeviceClose(AudioTrack* t) {
  Sdl2Track& p = Private(t);
  if (p.device) {
    Calls().clear(p.device);
    Calls().close(p.device);
    p.device = 0;
  }
  NuvFree(p.staging);
  p.staging = nullptr;
}

// Gains in 16.16 for the left and right channel (mono: the left one).
void Gains(const Sdl2Track& p, uint32_t* left, uint32_t* right) {
  *left = *right = p.volume;
  // Panning only weakens the opposite side: at the centre both gains equal the volume, and pan
  // 0xC000 halves the left one.
  if (p.pan > kCentre)
    *left = static_cast<uint32_t>(uint64_t(p.volume) * (kUnity - p.pan) / kCentre);
  else
    *right = static_cast<uint32_t>(uint64_t(p.volume) * p.pan / kCentre);
}

int32_t Clip(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}

// Volume, pan and the speaker matrix applied to the samples in place; untouched at the
// initial settings, so what the device plays is bit for bit what was decoded.
void ApplyLevels(AudioTrack* t, uint8_t* data, uint32_t bytes) {
  const Sdl2Track& p = Private(t);
  const bool route = p.matrixSet && t->channels == 2;
  if (!route && p.volume == kUnity && p.pan == kCentre) return;
  uint32_t gain[2];
  Gains(p, &gain[0], &gain[1]);
  const uint32_t width = t->bits / 8;
  const uint32_t frameBytes = width * t->channels;
  for (uint32_t at = 0; at + frameBytes <= bytes; at += frameBytes) {
    int32_t in[2] = {0, 0};
    for (uint32_t c = 0; c < t->channels; ++c) {
      uint8_t* s = data + at + c * width;
      // Both widths are handled at 16-bit scale: an 8-bit 0x80 is silence and becomes 0, and 0xFF
      // becomes 0x7F00.
      in[c] = width == 1 ? (int32_t(s[0]) - 0x80) << 8 : int16_t(s[0] | (s[1] << 8));
    }
    int32_t out[2] = {in[0], in[1]};
    if (route) {
      // Speaker 0 is the left output, speaker 1 the right one; [speaker][channel].
      out[0] = Clip(int64_t(p.matrix[0] * float(in[0]) + p.matrix[1] * float(in[1])));
      out[1] = Clip(int64_t(p.matrix[2] * float(in[0]) + p.matrix[3] * float(in[1])));
    }
    for (uint32_t c = 0; c < t->channels; ++c) {
      const int32_t v = Clip((int64_t(out[c]) * gain[c]) >> 16);
      uint8_t* s = data + at + c * width;
      if (width == 1) {
        s[0] = static_cast<uint8_t>((v >> 8) + 0x80);
      } else {
        s[0] = static_cast<uint8_t>(v & 0xFF);
        s[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
      }
    }
  }
}

int Sdl2Ready(AudioTrack* t) {
  Sdl2Track& p = Private(t);
  if (p.paused || !t->deviceOn || !p.device) return 0;
  const uint32_t queued = Calls().queued(p.device);
  // Bytes taken are inferred: everything queued since the device opened minus what still waits.
  // Unsigned differences keep taken right even after the totals wrap.
  const uint32_t consumed = p.queuedTotal - queued;
  const uint32_t taken = consumed - p.consumedTotal;
  p.consumedTotal = consumed;
  if (p.started) {
    if (queued == 0) {
      // The device ran dry: hold it and collect the start amount again.
      t->underrun = 1;
      // queuedTotal stays, as it must keep matching the device queue; only the start count begins
      // anew.
      p.started = 0;
      p.submittedBytes = 0;
      Calls().pause(p.device, 1);
    } else if (taken != 0) {
      // Only right after the device took a buffer is the count free of a partial buffer.
      RateTrackerFeed(&p.rate, kRateRules, t, true, taken, Calls().milliseconds());
    }
  }
  // Room for a whole staging buffer is required, because submit may queue that much at once.
  return queued + p.bufferBytes <= p.queueBytes ? 1 : 0;
}

int Sdl2GetBuffer(AudioTrack* t, void** dest, uint32_t* capacity) {
  Sdl2Track& p = Private(t);
  if (!p.device) return 0;
  *dest = p.staging;
  *capacity = p.bufferBytes;
  return 1;
}

int Sdl2Submit(AudioTrack* t, uint32_t bytes) {
  Sdl2Track& p = Private(t);
  if (!p.device) return 0;
  bytes = std::min(bytes, p.bufferBytes);
  ApplyLevels(t, p.staging, bytes);
  // A refused buffer leaves both counts alone, so consumption is still computed correctly.
  if (!Calls().queue(p.device, p.staging, bytes)) return 0;
  p.queuedTotal += bytes;
  p.submittedBytes += bytes;
  // After running dry near the end there may be less left than the start amount.
  if (!p.started && (p.submittedBytes >= p.startThreshold || p.queuedTotal >= p.movieBytes)) {
    p.started = 1;
    p.rate.startTime = Calls().milliseconds();
    if (!p.paused) Calls().pause(p.device, 0);
  }
  return 1;
}

void Sdl2SetVolume(AudioTrack* t, uint32_t volume) {
  Private(t).volume = std::min(volume, kUnity);
}

void Sdl2SetPan(AudioTrack* t, uint32_t pan) {
  // Gains subtracts pan from kUnity, which would wrap for larger values.
  Private(t).pan = std::min(pan, kUnity);
}

int Sdl2Pause(AudioTrack* t, int pause) {
  Sdl2Track& p = Private(t);
  if (pause) {
    if (p.device) Calls().pause(p.device, 1);
    p.paused = 1;
    return 1;
  }
  // A device still collecting its start amount stays held here; submit lets it go once enough is
  // queued.
  if (p.device && p.started) Calls().pause(p.device, 0);
  p.paused = 0;
  RateTrackerReset(&p.rate, t);
  return 0;
}

int Sdl2OnOff(AudioTrack* t, int on) {
  if (on && !t->deviceOn) {
    // The new device starts with an empty queue and zero counts, while volume, pan and matrix
    // survive in the track.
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

void Sdl2Close(AudioTrack* t) {
  DeviceClose(t);
}

void Sdl2SetSpeakerVolumes(AudioTrack* t, const float* matrix, uint32_t count) {
  Sdl2Track& p = Private(t);
  std::memset(p.matrix, 0, sizeof(p.matrix));
  // Two floats per speaker, at most the 16 that fit. Speakers beyond count stay at zero, so a
  // count of 1 silences the right output of a stereo track.
  std::memcpy(p.matrix, matrix, sizeof(float) * 2 * std::min<uint32_t>(count, 8));
  p.matrixSet = 1;
}

int Sdl2Open(AudioTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t,
             HZELK movie) {
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  t->deviceRate = rate;
  t->bits = bits;
  t->channels = channels;
  t->underrun = 0;
  Sdl2Track& p = Private(t);
  const uint64_t bytesPerSecond = uint64_t(bits / 8) * rate * channels;
  // One second is assumed when the movie gives no frame rate. Otherwise frames times divisor over
  // rate is the length: 300 frames at 30/1 make 10 s, or 1764000 bytes at 44100 Hz, 16-bit stereo.
  p.movieBytes = static_cast<uint32_t>(bytesPerSecond);
  if (movie && movie->frameRate && movie->frameRateDiv)
    p.movieBytes = static_cast<uint32_t>(std::min<uint64_t>(
        uint64_t(movie->frameCount) * movie->frameRateDiv * bytesPerSecond / movie->frameRate,
        0xFFFFFFFFu));
  p.volume = kUnity;
  p.pan = kCentre;
  t->deviceOn = 1;
  t->ops = {Sdl2Ready, Sdl2GetBuffer, Sdl2Submit, Sdl2SetVolume,        Sdl2SetPan,
            Sdl2Pause, Sdl2OnOff,     Sdl2Close,  Sdl2SetSpeakerVolumes};
  // DeviceOpen limits the start amount by movieBytes, and lowWater needs the bufferBytes it
  // computes, hence this order.
  if (!DeviceOpen(t)) return 0;
  t->lowWater = bits == 8 ? p.bufferBytes * 2 : p.bufferBytes;
  t->rateFactor = kUnity;
  return 1;
}

}  // namespace

void SetSdl2Calls(const Sdl2Calls* calls) {
  g_calls = calls;
}

ZelkSoundOpen Sdl2Install(void*) {
  return Calls().init() ? Sdl2Open : nullptr;
}

}  // namespace zelk
