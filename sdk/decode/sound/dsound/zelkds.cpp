/*
 * Plays sound tracks through looping DirectSound buffers, writing PCM ahead of the play cursor.
 * DsInstall settles which sound object is used and returns DsOpen, which makes a track's buffer
 * and fills its operation slots. Data then moves in rounds: ready derives the free space from the
 * cursors, get-buffer locks it, and submit advances the write offset and unlocks. Playback starts
 * only when the initial fill is used up. Tracks share one counted object in g_ds, and DirectSound
 * is reached through a replaceable call table.
 */
#include "sdk/decode/sound/dsound/zelkds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zelk {
namespace {

constexpr uint32_t kMargin = 1024;  // kept clear before the play cursor
constexpr uint32_t kPollMs = 12;
constexpr uint32_t kLostRetries = 20;  // 200 ms of restoring a lost buffer, then give up
constexpr uint32_t kStopWaitMs = 200;  // how long on/off(0) waits for the buffer to stop
constexpr uint32_t kDryRounds = 8;     // silence fills in one ready call at most
constexpr RateTrackerRules kRateRules = {4800, 1200};
// Differs from null because a null argument to DsInstall asks for an object to be made here.
void* const kNoObject = reinterpret_cast<void*>(intptr_t(-1));

// Process-wide; changed under the global sound lock (installers, opens and closes).
struct DsGlobal {
  void* object = kNoObject;
  // 1 when the object is created and released here; an object handed in by the program is only
  // counted, never released.
  uint32_t owned = 0;
  uint32_t loaded = 0;  // DSOUND.DLL and its create function were found
  uint32_t users = 0;
  uint32_t openBuffers = 0;
  // Set when the first user gets the cooperative level and cleared by the next open, so later
  // tracks leave the primary format alone.
  uint32_t setPrimaryFormat = 0;
  void* primary = nullptr;
} g_ds;

const DsCalls* g_calls = nullptr;

const DsCalls* Calls() {
  return g_calls ? g_calls : DsSystemCalls();
}

DsTrack& Private(AudioTrack* t) {
  return *reinterpret_cast<DsTrack*>(t->backEndArea);
}

uint32_t Now() {
  return Calls()->milliseconds();
}

// Distance round the ring: from 900 to 100 in 1000 bytes is 200. A full lap looks like 0, so long
// gaps must be caught by time instead.
uint32_t Forward(uint32_t from, uint32_t to, uint32_t size) {
  return to >= from ? to - from : to + size - from;
}

// Only the first user creates the object and sets the cooperative level; a failure leaves the
// count at zero, so the next open tries again.
bool AddUser() {
  g_ds.users += 1;
  if (g_ds.users != 1) return true;
  if (g_ds.owned) {
    if (!g_ds.loaded) {
      g_ds.users = 0;
      return false;
    }
    void* object = Calls()->create();
    if (!object) {
      g_ds.users -= 1;
      return false;
    }
    g_ds.object = object;
  }
  g_ds.setPrimaryFormat = Calls()->setCooperativeLevel(g_ds.object) ? 1 : 0;
  return true;
}

void DropUser() {
  g_ds.users -= 1;
  if (g_ds.users == 0 && g_ds.owned && g_ds.object != kNoObject && g_ds.object) {
    Calls()->releaseObject(g_ds.object);
    g_ds.object = kNoObject;
  }
}

// Locks a region, restoring a lost buffer for a while.
void LockRegion(DsTrack& p, uint32_t offset, uint32_t bytes) {
  p.lockFirst = p.lockSecond = nullptr;
  p.lockFirstBytes = p.lockSecondBytes = 0;
  for (uint32_t tries = 0;; ++tries) {
    const int32_t r = Calls()->lock(p.buffer, offset, bytes, &p.lockFirst, &p.lockFirstBytes,
                                    &p.lockSecond, &p.lockSecondBytes);
    if (r == 0) return;
    // Cleared after each failure, so a null lockFirst reliably means that nothing is locked.
    p.lockFirst = p.lockSecond = nullptr;
    p.lockFirstBytes = p.lockSecondBytes = 0;
    if (r != kDsBufferLost || tries == kLostRetries) return;
    Calls()->sleep(10);
    Calls()->restore(p.buffer);
  }
}

// Does nothing when no region is held, so submit may call it without a lock.
void Unlock(DsTrack& p) {
  if (p.lockFirst || p.lockSecond)
    Calls()->unlock(p.buffer, p.lockFirst, p.lockFirstBytes, p.lockSecond, p.lockSecondBytes);
  p.lockFirst = p.lockSecond = nullptr;
  p.lockFirstBytes = p.lockSecondBytes = 0;
}

void FillSilence(DsTrack& p, uint32_t offset, uint32_t bytes) {
  LockRegion(p, offset, bytes);
  // 8-bit PCM is unsigned with its midpoint at 0x80; wider samples are signed and rest at 0.
  const int fill = p.bits == 8 ? 0x80 : 0;
  if (p.lockFirst) std::memset(p.lockFirst, fill, p.lockFirstBytes);
  if (p.lockSecond) std::memset(p.lockSecond, fill, p.lockSecondBytes);
  Unlock(p);
}

void Play(DsTrack& p) {
  if (Calls()->play(p.buffer) == kDsBufferLost) {
    Calls()->sleep(10);
    Calls()->restore(p.buffer);
    Calls()->play(p.buffer);
  }
  p.paused = 0;
}

// A consistent pair: two readings within 1024 bytes of each other, or the last one after ~2 ms.
void ReadCursors(DsTrack& p, uint32_t* play, uint32_t* write) {
  uint32_t p1, w1;
  Calls()->getPosition(p.buffer, &p1, &w1);
  const uint32_t start = Now();
  for (;;) {
    Calls()->getPosition(p.buffer, play, write);
    // A cursor that steps back slightly counts as nearly a whole lap forward, so such a pair is
    // read again.
    if (Forward(p1, *play, p.bufferBytes) < kMargin && Forward(w1, *write, p.bufferBytes) < kMargin)
      return;
    if (Now() - start > 2) return;
    p1 = *play;
    w1 = *write;
  }
}

void Start(DsTrack& p) {
  p.playing = 1;
  Play(p);
  p.rate_.startTime = Now();
  uint32_t play, write;
  ReadCursors(p, &play, &write);
  // A buffer that plays from an old position is waited for until it comes round to the start.
  uint32_t since = Now();
  uint32_t last = play;
  // The fill began at offset 0, so this blocks until the play cursor is inside the first chunk. A
  // cursor stuck for 50 ms is played again, twice at most; the third stall ends the wait.
  for (int replays = 0; play >= p.chunkBytes && replays <= 2;) {
    ReadCursors(p, &play, &write);
    if (play != last) {
      last = play;
      since = Now();
    } else if (Now() - since >= 50) {
      if (++replays <= 2) Play(p);
      since = Now();
    }
  }
  p.lastPollTime = Now();
}

void ApplyControls(AudioTrack* t) {
  DsTrack& p = Private(t);
  if (!p.buffer) return;
  Calls()->setFrequency(p.buffer, p.rate);
  // Maps 0..0x10000 to -10000..10000 with 0x8000 as the centre: 0x4000 gives -5000.
  const int32_t pan = (int32_t(std::min<uint32_t>(p.pan, 0x10000)) - 0x8000) * 10000 / 0x8000;
  Calls()->setPan(p.buffer, pan);
  // Zero has no logarithm and keeps this minimum. Otherwise 32767 gives 0 and 16384 gives -1003,
  // about 10 dB per halving.
  int32_t volume = -10000;
  if (p.volume != 0)
    volume = std::max<int32_t>(
        -10000, int32_t(std::trunc(3333.333 * std::log10(double(p.volume) / 32767.0))));
  Calls()->setVolume(p.buffer, volume);
}

enum class Poll { kEvaluate, kDry, kInconsistent };

Poll DoPoll(AudioTrack* t) {
  DsTrack& p = Private(t);
  uint32_t play, write;
  ReadCursors(p, &play, &write);
  const uint32_t dW = Forward(p.writeCursor, write, p.bufferBytes);
  const uint32_t dP = Forward(p.playCursor, play, p.bufferBytes);
  // Both cursors should advance alike. If their steps differ by over half the buffer, the reading
  // is dropped and the stored cursors and poll time stay unchanged.
  if ((dP > dW ? dP - dW : dW - dP) > p.bufferBytes / 2) return Poll::kInconsistent;
  p.playCursor = play;
  p.writeCursor = write;
  const uint32_t now = Now();
  if (now - p.lastPollTime >= p.gapLimit) {
    // The cursors may have gone round the buffer since: nothing in it can be trusted.
    p.lastPollTime = now;
    FillSilence(p, 0, p.bufferBytes);
    return Poll::kDry;
  }
  if (p.trackRate && dW != 0) RateTrackerFeed(&p.rate_, kRateRules, t, true, dW, now);
  p.lastPollTime = now;
  return Poll::kEvaluate;
}

// Step 3 of ready: 1 = ready (freeBytes set), 0 = not, -1 = running dry.
int Evaluate(DsTrack& p) {
  const uint32_t P = p.playCursor;
  uint32_t w = p.writeOffset;
  uint32_t W = p.writeCursor;
  // Unwraps both offsets to lie at or after the play cursor, so that plain comparisons work: with
  // P 900 and size 1000, offset 100 becomes 1100.
  if (w < P) w += p.bufferBytes;
  if (W < P) W += p.bufferBytes;
  if (P < w && w < W) {
    // The device plays where nothing was written.
    p.writeOffset = p.writeCursor;
    return -1;
  }
  // Equal offsets give 0 and so count as full. The mask keeps the size a multiple of 4: 10001 free
  // bytes become 8976 after the margin.
  uint32_t free = Forward(p.writeOffset, P, p.bufferBytes) % p.bufferBytes;
  free = free >= kMargin ? (free - kMargin) & ~3u : 0;
  // Less than a chunk is refused, unless part of an earlier grant is still unused.
  if (free < p.chunkBytes && !(p.freeBytes != 0 && free != 0)) return 0;
  // With 70% or more of the buffer free, too little sound is queued, and the caller adds silence.
  if (free >= p.lowThreshold) return -1;
  p.freeBytes = free;
  return 1;
}

int DsReady(AudioTrack* t) {
  DsTrack& p = Private(t);
  if (p.paused || !t->deviceOn || !p.buffer) return 0;
  // Before playback starts the cursors say nothing; the space left is what remains of startFill in
  // freeBytes.
  if (!p.playing) return 1;
  Poll poll = Poll::kEvaluate;
  if (Now() - p.lastPollTime > kPollMs) poll = DoPoll(t);
  for (uint32_t round = 0; round < kDryRounds; ++round) {
    if (poll == Poll::kInconsistent) return 0;
    if (poll == Poll::kEvaluate) {
      const int r = Evaluate(p);
      if (r >= 0) return r;
    }
    // Running dry: silence ahead of the play cursor, and the movie hears of it.
    t->underrun = 1;
    FillSilence(p, p.writeOffset, 2 * p.chunkBytes);
    p.writeOffset = (p.writeOffset + 2 * p.chunkBytes) % p.bufferBytes;
    poll = DoPoll(t);
  }
  return 0;
}

// On success the region stays locked until DsSubmit. A ready call in between could fill silence,
// which reuses the same lock fields.
int DsGetBuffer(AudioTrack* t, void** dest, uint32_t* capacity) {
  DsTrack& p = Private(t);
  if (!p.buffer || p.freeBytes == 0) return 0;
  LockRegion(p, p.writeOffset, p.freeBytes);
  // A region that wraps is used only up to the end of the buffer.
  if (!p.lockFirst || p.lockFirstBytes == 0) {
    Unlock(p);
    return 0;
  }
  *dest = p.lockFirst;
  *capacity = p.lockFirstBytes;
  return 1;
}

int DsSubmit(AudioTrack* t, uint32_t bytes) {
  DsTrack& p = Private(t);
  // The clamp keeps the write offset inside the space that ready granted.
  bytes = std::min(bytes, p.freeBytes);
  p.writeOffset = (p.writeOffset + bytes) % p.bufferBytes;
  p.freeBytes -= bytes;
  Unlock(p);
  // If the fill completes during a pause, the start is left to DsPause.
  if (!p.playing && p.freeBytes == 0 && !p.paused) Start(p);
  return 1;
}

void DsSetVolume(AudioTrack* t, uint32_t volume) {
  Private(t).volume = std::min<uint32_t>(volume, 0x7FFF);
  ApplyControls(t);
}

void DsSetPan(AudioTrack* t, uint32_t pan) {
  Private(t).pan = std::min<uint32_t>(pan, 0x10000);
  ApplyControls(t);
}

int DsPause(AudioTrack* t, int pause) {
  DsTrack& p = Private(t);
  if (pause) {
    if (p.playing) Calls()->stop(p.buffer);
    p.paused = 1;
    return 1;
  }
  RateTrackerReset(&p.rate_, t);
  if (p.playing) {
    Play(p);
    // Otherwise the length of the pause would count towards gapLimit and the next poll would wipe
    // the buffer.
    p.lastPollTime = Now();
  } else if (p.freeBytes == 0) {
    Start(p);
  }
  p.paused = 0;
  return 0;
}

int DsOnOff(AudioTrack* t, int on) {
  DsTrack& p = Private(t);
  if (on && !t->deviceOn) {
    p.playing = 0;
    t->deviceOn = 1;
    p.writeOffset = 0;
    p.freeBytes = p.startFill;
    RateTrackerReset(&p.rate_, t);
    return 1;
  }
  if (!on && t->deviceOn) {
    if (p.buffer && Calls()->stop(p.buffer)) {
      const uint32_t start = Now();
      while (Calls()->isPlaying(p.buffer) && Now() - start < kStopWaitMs) Calls()->sleep(1);
    }
    if (p.buffer) {
      // Rewinding lets the next start find the play cursor at offset 0, where the new fill begins.
      Calls()->setCurrentPosition(p.buffer, 0);
      FillSilence(p, 0, p.bufferBytes);
    }
    t->deviceOn = 0;
    return 0;
  }
  return static_cast<int>(t->deviceOn);
}

void DsClose(AudioTrack* t) {
  DsTrack& p = Private(t);
  if (!p.buffer) return;
  Calls()->stop(p.buffer);
  p.paused = 1;
  // The buffer goes before DropUser, which may release the object that made it. The null pointer
  // then turns a second close into a no-op.
  Calls()->releaseBuffer(p.buffer);
  p.buffer = nullptr;
  g_ds.openBuffers -= 1;
  DropUser();
}

bool TracksRate(uint32_t rate) {
  for (const uint32_t usual : {12000u, 24000u, 32000u, 44100u, 48000u})
    if (rate == usual) return false;
  return Calls()->processorCount() >= 2;
}

int DsOpen(AudioTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t, HZELK movie) {
  if (rate == 0) rate = 44100;
  // Clears the whole track, its ring included, so anything the caller stored there before the open
  // is lost.
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  if (!AddUser()) return 0;
  DsTrack& p = Private(t);
  t->deviceRate = p.rate = rate;
  t->bits = p.bits = bits;
  t->channels = p.channels = channels;
  t->underrun = 0;
  p.trackRate = TracksRate(rate) ? 1 : 0;
  const uint64_t bytesPerSecond = uint64_t(bits / 8) * channels * rate;
  // For 16-bit stereo at 44100, 600 ms is 105840 bytes, rounded up to 106496; the 50 ms chunk is
  // 8820, rounded up to 8960.
  p.bufferBytes = static_cast<uint32_t>((bytesPerSecond * 600 / 1000 + 1023) & ~uint64_t(1023));
  p.chunkBytes = static_cast<uint32_t>((bytesPerSecond * 50 / 1000 + 255) & ~uint64_t(255));
  p.lowThreshold = static_cast<uint32_t>(uint64_t(p.bufferBytes) * 70 / 100);
  // Milliseconds, 70% of the buffer's length, so a gap is noticed before the cursors can complete
  // a lap.
  p.gapLimit = 420;
  t->latencyMs = 0;
  uint64_t startFill = p.bufferBytes;
  // A movie shorter than the buffer could never fill it, and playback would not start; its own
  // length in bytes then caps the fill.
  if (movie && movie->frameRate && movie->frameRateDiv)
    startFill =
        uint64_t(movie->frameCount) * movie->frameRateDiv * bytesPerSecond / movie->frameRate;
  p.startFill = static_cast<uint32_t>(std::min<uint64_t>(startFill, p.bufferBytes));
  if (g_ds.setPrimaryFormat) {
    g_ds.primary = Calls()->createPrimary(g_ds.object);
    if (g_ds.primary) Calls()->setPrimaryFormat(g_ds.primary, rate, bits, channels);
    g_ds.setPrimaryFormat = 0;
  }
  p.buffer = Calls()->createBuffer(g_ds.object, p.bufferBytes, rate, bits, channels);
  if (!p.buffer) {
    DropUser();  // a track that could not open keeps no hold on the object
    return 0;
  }
  t->lowWater = bits == 8 ? p.chunkBytes * 2 : p.chunkBytes;
  // 0x7FFF is full volume, and as a pan it truncates to the exact centre.
  p.volume = p.pan = 0x7FFF;
  ApplyControls(t);
  FillSilence(p, 0, p.bufferBytes);
  p.writeOffset = 0;
  p.playing = 0;
  p.freeBytes = p.startFill;
  // Raised only after the last step that can fail, so that it pairs with the decrement in DsClose.
  g_ds.openBuffers += 1;
  p.paused = 0;
  RateTrackerReset(&p.rate_, t);
  t->deviceOn = 1;
  t->ops = {DsReady, DsGetBuffer, DsSubmit, DsSetVolume, DsSetPan,
            DsPause, DsOnOff,     DsClose,  nullptr};
  return 1;
}

}  // namespace

// Forgets the shared object without releasing it, so no track may be open at this point.
void SetDsCalls(const DsCalls* calls) {
  g_calls = calls;
  g_ds = DsGlobal{};
}

ZelkSoundOpen DsInstall(void* existing) {
  const DsCalls* calls = Calls();
  if (!calls) return nullptr;
  // While buffers are open, only an install that names the present object is accepted.
  if (g_ds.object != kNoObject && existing != g_ds.object && g_ds.openBuffers != 0) return nullptr;
  if (g_ds.object == kNoObject || existing != g_ds.object) {
    g_ds.object = existing ? existing : kNoObject;
    if (!existing) {
      g_ds.owned = 1;
      if (!g_ds.loaded) g_ds.loaded = calls->load() ? 1 : 0;
      if (!g_ds.loaded) return nullptr;
    } else {
      g_ds.owned = 0;
    }
  }
  // Only proves that the object can be made.
  if (!AddUser()) return nullptr;
  // Releases an owned object again; the first DsOpen makes a new one.
  DropUser();
  return DsOpen;
}

#if !defined(ZELK_SOUND_DSOUND)
// Without a system table DsInstall returns null, unless SetDsCalls has supplied one.
const DsCalls* DsSystemCalls() {
  return nullptr;
}
#endif

}  // namespace zelk
