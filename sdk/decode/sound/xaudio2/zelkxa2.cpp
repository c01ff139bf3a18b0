/*
 * Feeds each track's source voice from a ring of buffers that the engine reads in place. Ready
 * picks the next slot, get buffer gives its address, and submit passes it on, or while priming
 * only records its length. At the start threshold the primed slots are queued and the movie's
 * voices are started together; a voice that runs dry goes back to priming. The tracks share one
 * engine, which the installer must set before a track can open. Switching off destroys the voice
 * but keeps the ring, while closing releases both.
 */
#include "sdk/decode/sound/xaudio2/zelkxa2.h"

#include <algorithm>
#include <cstring>

#include "platform/nuvmem.h"

namespace zelk {
namespace {

constexpr uint32_t kCentre = 0x7FFF;
constexpr float kScale = 1.0f / 32768.0f;  // 2^-15
// Eight speakers with two channels each fill the 16 floats of the track's matrix.
constexpr uint32_t kMaxSpeakers = 8;

const Xa2Calls* g_calls = nullptr;
// The engine: made or given by the installer, kept for the rest of the process. Guarded by the
// global sound lock, under which installers and opens run.
void* g_engine = nullptr;

const Xa2Calls* Calls() {
  return g_calls ? g_calls : Xa2SystemCalls();
}

Xa2Track& Private(AudioTrack* t) {
  return *reinterpret_cast<Xa2Track*>(t->backEndArea);
}

uint32_t RoundUp32(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + 31) & ~uint64_t(31));
}

bool VoiceOpen(AudioTrack* t) {
  Xa2Track& p = Private(t);
  if (!g_engine) return false;
  const uint64_t bytesPerSecond = uint64_t(t->deviceRate) * t->bits * t->channels / 8;
  // A sixteenth of a second rounded up to 32 bytes: at 176400 bytes per second, 11025 becomes
  // 11040.
  p.bufferBytes = RoundUp32(bytesPerSecond * 1000 / 16000);
  // Half a second, here 88224 bytes, so the eighth full buffer reaches it. A shorter movie lowers
  // the amount to its own size, or it would never start.
  p.startThreshold = std::min(RoundUp32(bytesPerSecond * 1000 / 2000), p.movieBytes);
  p.started = 0;
  p.submittedBytes = 0;
  p.current = p.last = -1;
  const uint64_t dataBytes = uint64_t(p.bufferBytes) * kXa2Buffers;
  // The ring survives switching off, so it is allocated only when absent. Its size still fits,
  // because the format is set once at open.
  if (!p.data && dataBytes <= 0xFFFFFFFFu)
    p.data = static_cast<uint8_t*>(NuvAlloc(static_cast<uint32_t>(dataBytes), __FILE__, __LINE__));
  if (!p.data) return false;
  std::memset(p.data, t->bits == 8 ? 0x80 : 0, size_t(dataBytes));
  p.voice = Calls()->createSourceVoice(g_engine, t->deviceRate, t->bits, t->channels);
  if (!p.voice) {
    NuvFree(p.data);
    p.data = nullptr;
    return false;
  }
  return true;
}

void SubmitBuffer(AudioTrack* t, int32_t index, uint32_t bytes) {
  Xa2Track& p = Private(t);
  if (p.voice) Calls()->submit(p.voice, p.data + size_t(index) * p.bufferBytes, bytes);
}

void ApplyVolume(AudioTrack* t) {
  Xa2Track& p = Private(t);
  if (!p.voice) return;
  // 0x7FFF is as good as unchanged loudness, and the largest volume, 0xFFFE, nearly doubles it.
  const float v = float(p.volume) * kScale;
  // A mono voice has one level, so pan has no effect on it here.
  if (t->channels == 1) {
    Calls()->setChannelVolumes(p.voice, 1, &v);
    return;
  }
  // Pan lowers the opposite side only: 0x7FFF leaves both at v, 0x4000 halves the right, and
  // 0x10000 silences the left.
  float levels[2] = {v, v};
  if (p.pan > kCentre)
    levels[0] = float(0x10000 - p.pan) * kScale * v;
  else
    levels[1] = float(p.pan) * kScale * v;
  Calls()->setChannelVolumes(p.voice, 2, levels);
}

// All tracks of a movie start together: the last one to collect its start amount starts them.
void StartMovieVoices(AudioTrack* t) {
  Xa2Track& p = Private(t);
  uint32_t count = 0;
  AudioTrack* tracks = MoviePlayingTracks(p.movie, &count);
  // Last means last in the movie's track array. The other tracks leave here with their buffers
  // queued and their voices not yet started.
  if (count == 0 || t != &tracks[count - 1]) return;
  for (uint32_t k = 0; k < count; ++k)
    if (void* voice = Private(&tracks[k]).voice) Calls()->start(voice);
}

int Xa2Ready(AudioTrack* t) {
  Xa2Track& p = Private(t);
  if (p.paused || !t->deviceOn || !p.voice) return 0;
  if (p.started) {
    const uint32_t queued = Calls()->buffersQueued(p.voice);
    if (queued == 0) {
      // The voice ran dry: collect the start amount again.
      p.started = 0;
      p.submittedBytes = 0;
      t->underrun = 1;
      p.current = p.last = -1;
      return 0;
    }
    // With all 16 slots queued, the next one still holds sound the engine has to read.
    if (queued >= kXa2Buffers) return 0;
  }
  // Slots play in ring order, so the one after last is the first to come free: -1 leads to 0, and
  // 15 wraps to 0.
  p.current = (p.last + 1) % int32_t(kXa2Buffers);
  return 1;
}

int Xa2GetBuffer(AudioTrack* t, void** dest, uint32_t* capacity) {
  Xa2Track& p = Private(t);
  if (p.current < 0) return 0;
  *dest = p.data + size_t(p.current) * p.bufferBytes;
  *capacity = p.bufferBytes;
  return 1;
}

int Xa2Submit(AudioTrack* t, uint32_t bytes) {
  Xa2Track& p = Private(t);
  if (p.current < 0) return 0;
  bytes = std::min(bytes, p.bufferBytes);
  p.submittedBytes += bytes;
  p.last = p.current;
  p.current = -1;
  if (p.started) {
    SubmitBuffer(t, p.last, bytes);
    return 1;
  }
  // A primed buffer plays the bytes it was given, never the rest of an earlier fill.
  p.lengths[p.last] = bytes;
  if (p.submittedBytes >= p.startThreshold) {
    p.started = 1;
    // Priming begins at slot 0, so going up to last queues the sound in the order it was filled.
    for (int32_t i = 0; i <= p.last; ++i) SubmitBuffer(t, i, p.lengths[i]);
    StartMovieVoices(t);
  }
  return 1;
}

void Xa2SetVolume(AudioTrack* t, uint32_t volume) {
  // The clamp keeps the product within 32 bits. 0 stays 0, 0x7FFF stays 0x7FFF, and 0xFFFF becomes
  // 0xFFFE.
  Private(t).volume = (std::min<uint32_t>(volume, 0xFFFF) + 1) * 0x7FFF / 0x8000;
  ApplyVolume(t);
}

void Xa2SetPan(AudioTrack* t, uint32_t pan) {
  Private(t).pan = std::min<uint32_t>(pan, 0x10000);
  ApplyVolume(t);
}

// Stopping keeps the queue, so resuming loses no sound. Returns the new state, 1 for paused.
int Xa2Pause(AudioTrack* t, int pause) {
  Xa2Track& p = Private(t);
  if (pause) {
    if (p.voice) Calls()->stop(p.voice);
    p.paused = 1;
    return 1;
  }
  if (p.voice) Calls()->start(p.voice);
  p.paused = 0;
  return 0;
}

int Xa2OnOff(AudioTrack* t, int on) {
  Xa2Track& p = Private(t);
  if (on && !t->deviceOn) {
    if (VoiceOpen(t)) {
      // A new voice begins with default levels, so the stored volume, pan and speaker matrix have
      // to be applied again.
      ApplyVolume(t);
      if (p.matrixSet) Calls()->setOutputMatrix(p.voice, t->channels, p.destChannels, p.matrix);
      t->deviceOn = 1;
    }
  } else if (!on && t->deviceOn) {
    if (p.voice) Calls()->destroyVoice(p.voice);
    p.voice = nullptr;
    t->deviceOn = 0;
    return 0;
  }
  return static_cast<int>(t->deviceOn);
}

void Xa2Close(AudioTrack* t) {
  Xa2Track& p = Private(t);
  // The voice goes first, because the engine reads straight from the ring that is freed next.
  if (p.voice) Calls()->destroyVoice(p.voice);
  p.voice = nullptr;
  NuvFree(p.data);
  p.data = nullptr;
}

void Xa2SetSpeakerVolumes(AudioTrack* t, const float* matrix, uint32_t count) {
  Xa2Track& p = Private(t);
  const uint32_t n = std::min(count, kMaxSpeakers);
  p.matrixSet = 1;
  // Speakers beyond count get zeros and stay silent. The caller's matrix must hold two floats for
  // each speaker counted.
  std::memset(p.matrix, 0, sizeof(p.matrix));
  std::memcpy(p.matrix, matrix, sizeof(float) * 2 * n);
  if (n > p.destChannels) p.destChannels = n;
  if (p.voice) Calls()->setOutputMatrix(p.voice, t->channels, p.destChannels, p.matrix);
}

int Xa2Open(AudioTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t, HZELK movie) {
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  t->deviceRate = rate;
  t->bits = bits;
  t->channels = channels;
  t->underrun = 0;
  Xa2Track& p = Private(t);
  // Without an engine this is 0, and VoiceOpen below then makes the open fail.
  p.destChannels = g_engine ? Calls()->deviceChannels(g_engine) : 0;
  if (movie) SetMovieOutputChannels(movie, p.destChannels);
  const uint64_t bytesPerSecond = uint64_t(bits / 8) * channels * rate;
  p.movieBytes = static_cast<uint32_t>(bytesPerSecond);
  // The playing time in bytes: 10 frames at 30 per second and 176400 bytes per second give 58800,
  // which is below half a second and so becomes the start threshold.
  if (movie && movie->frameRate && movie->frameRateDiv)
    p.movieBytes = static_cast<uint32_t>(std::min<uint64_t>(
        uint64_t(movie->frameCount) * movie->frameRateDiv * bytesPerSecond / movie->frameRate,
        0xFFFFFFFFu));
  p.movie = movie;
  p.volume = p.pan = kCentre;
  p.paused = 0;
  t->deviceOn = 1;
  t->ops = {Xa2Ready, Xa2GetBuffer, Xa2Submit, Xa2SetVolume,        Xa2SetPan,
            Xa2Pause, Xa2OnOff,     Xa2Close,  Xa2SetSpeakerVolumes};
  if (!VoiceOpen(t)) return 0;
  t->lowWater = bits == 8 ? p.bufferBytes * 2 : p.bufferBytes;
  t->latencyMs = 0;
  return 1;
}

}  // namespace

void SetXa2Calls(const Xa2Calls* calls) {
  g_calls = calls;
  // An engine pointer has meaning only for the table that made it, so both change together and the
  // next install obtains a new one.
  g_engine = nullptr;
}

ZelkSoundOpen Xa2Install(void* existing) {
  // An engine supplied by the application replaces the current one. No mastering voice is made for
  // it, so it must already have one.
  if (existing) {
    g_engine = existing;
    return Xa2Open;
  }
  // Later installs reuse the engine, so tracks opened after them share the same mastering voice.
  if (g_engine) return Xa2Open;
  const Xa2Calls* calls = Calls();
  if (!calls) return nullptr;
  void* engine = calls->createEngine();
  if (!engine || !calls->createMasteringVoice(engine)) return nullptr;
  // Stored only once the mastering voice exists, so after a failure the next install tries again.
  g_engine = engine;
  return Xa2Open;
}

#if !defined(ZELK_SOUND_XAUDIO2)
const Xa2Calls* Xa2SystemCalls() {
  return nullptr;
}
#endif

}  // namespace zelk
