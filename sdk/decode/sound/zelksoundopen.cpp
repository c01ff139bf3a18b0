// The sound part of the open: which tracks play, their rings and decoders in one block, and
// their output devices.
#include <algorithm>
#include <cstring>

#include "platform/nuvmem.h"
#include "sdk/decode/audio/audiodecoder.h"
#include "sdk/decode/audio/audioring.h"
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/sound/zelksoundservice.h"
#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/popmal.h"

namespace zelk {
namespace {

SoundParts g_parts = DefaultSoundParts();

constexpr uint32_t kMaxDeviceRate = 256000;
constexpr int32_t kPrimeLeadMs = 750;

struct TrackShape {
  uint32_t fileTrack;
  uint32_t format;
  uint32_t rate;
  uint32_t channels;
  uint32_t ringBytes;
  uint32_t decoderBytes;
};

// A ring too large for 32 bits gives 0xFFFFFFFF, which no track can play and no block can hold.
uint32_t RingBytes(uint32_t hint) {
  return static_cast<uint32_t>(std::min<uint64_t>(AudioRingBytesForHint(hint), 0xFFFFFFFFu));
}

TrackShape ShapeOf(const ZelkMovie* m, uint32_t fileTrack) {
  TrackShape s{};
  s.fileTrack = fileTrack;
  s.format = ColumnWord(m->trackFormats, fileTrack);
  s.rate = s.format & kTrackRateMask;
  s.channels = (s.format & kTrackStereo) ? 2 : 1;
  s.ringBytes = RingBytes(ColumnWord(m->trackBufferHints, fileTrack));
  s.decoderBytes =
      g_parts.decoderSize ? g_parts.decoderSize(s.rate, s.channels, TrackVariant(s.format)) : 0;
  return s;
}

// The track's sound plays faster or slower with the movie's frame rate.
uint32_t DeviceRate(const ZelkMovie* m, uint32_t rate) {
  const long double divisor = (long double)m->fileFrameRate * m->frameRateDiv;
  if (divisor == 0) return std::min(rate, kMaxDeviceRate);
  const long double scaled = (long double)rate * m->fileFrameRateDiv * m->frameRate / divisor;
  return scaled >= kMaxDeviceRate ? kMaxDeviceRate : static_cast<uint32_t>(scaled);
}

// Silence to put ahead of the sound when it restarts: the back end's lead, in ring bytes.
uint32_t PrimeBytes(const AudioTrack& t, uint32_t deviceRate, uint32_t channels) {
  const int32_t lead = std::max<int32_t>(kPrimeLeadMs - static_cast<int32_t>(t.latencyMs), 0);
  const uint32_t perSecond = deviceRate * channels * 2;
  uint32_t prime = static_cast<uint32_t>(uint64_t(perSecond) * uint32_t(lead) / 1000) & ~3u;
  if (int64_t(t.ring.bufferSize) - int64_t(prime) < kAudioRingGap)
    prime = t.ring.bufferSize - kAudioRingGap;
  return prime;
}

// The frame at which the movie's last 0.75 s begin.
int32_t EndFrame(const ZelkMovie* m) {
  const uint64_t tail = uint64_t(3) * m->fileFrameRate / (uint64_t(4) * m->fileFrameRateDiv);
  return static_cast<int32_t>(m->frameCount - static_cast<uint32_t>(tail));
}

// Opens one track into `track`, its ring and decoder at `piece`. False when it cannot play.
bool OpenTrack(ZelkMovie* m, AudioTrack* track, const TrackShape& s, uint8_t* piece) {
  NuvLock* soundLock = &Globals().sound;
  TakeLock(soundLock);
  const ZelkSoundOpen open = InstalledTrackOpen();
  ReleaseLock(soundLock);
  if (!TrackPlayable(s.format) || !open) return false;

  const uint32_t rate = DeviceRate(m, s.rate);
  const uint32_t bits = (s.format & kTrack16Bit) ? 16 : 8;
  const uint32_t twoSeconds = s.channels * bits * s.rate * 2 / 8;
  if (s.ringBytes > twoSeconds) return false;

  TakeLock(soundLock);
  const int opened = open(track, rate, bits, s.channels, m->openFlags, HandleOf(m));
  ReleaseLock(soundLock);
  if (!opened) return false;

  track->sampleRate = s.rate;
  track->ring.bufferSize = s.ringBytes + kAudioRingGap;
  track->ring.bufferStart = piece;
  track->ring.bufferEnd = piece + track->ring.bufferSize;
  track->ring.writePos = track->ring.readPos = piece;
  track->eightBit = bits == 8;
  track->primeBytes = PrimeBytes(*track, rate, s.channels);
  track->ring.decoder =
      g_parts.decoderInit
          ? g_parts.decoderInit(s.rate, track->ring.bufferEnd, s.channels, TrackVariant(s.format))
          : nullptr;
  if (!track->ring.decoder) {
    TakeLock(soundLock);
    if (track->ops.close) track->ops.close(track);
    ReleaseLock(soundLock);
    track->ring.bufferStart = nullptr;
    return false;
  }
  track->endFrame = EndFrame(m);
  if (track->rateFactor == 0) track->rateFactor = kRateOne;
  return true;
}

// Puts the movie on the sound thread, or feeds it from the playback calls when that is not
// possible.
void StartSoundService(ZelkMovie* m) {
  AudioTrack* first = &m->tracks[0];
  if (first->serviceMode != 0) return;
  if (!NuvLockCreate(&m->soundLock, NUV_LOCK_TIMED)) {
    first->serviceMode = 1;
  } else if (!g_parts.serviceStart || !g_parts.serviceStart()) {
    NuvLockDestroy(&m->soundLock);
    first->serviceMode = 1;
  } else {
    ServiceListAdd(m);
  }
}

// The first movie on the list sets the thread's pace back to one tick every 13 ms.
int StartServiceForMovie() {
  TakeLock(&Globals().list);
  if (!ServiceListHead()) SetSoundServiceIntervalMs(kSoundTickMs);
  ReleaseLock(&Globals().list);
  return SoundServiceStart();
}

}  // namespace

SoundParts DefaultSoundParts() {
  SoundParts parts{};
  parts.decoderSize = AudioDecoderSize;
  parts.decoderInit = AudioDecoderInit;
  parts.serviceStart = StartServiceForMovie;
  parts.serviceRelease = SoundServiceRelease;
  parts.serviceWake = SoundServiceWake;
  parts.pump = PumpSound;
  parts.setOnOff = SoundOnOff;
  return parts;
}

void InstallSoundParts(const SoundParts& parts) {
  g_parts = parts;
}

void OpenSoundTracks(ZelkMovie* m, const uint32_t* requestIds, uint32_t requestCount) {
  uint32_t selected = 0;
  for (uint32_t r = 0; r < requestCount; ++r) {
    for (uint32_t t = 0; t < m->trackCount; ++t) {
      if (ColumnWord(m->trackIds, t) == requestIds[r]) {
        m->playingTracks[selected++] = t;
        break;
      }
    }
  }
  m->playingTrackCount = 0;
  if (selected == 0) return;

  TrackShape shapes[kMaxTrackRequest];
  uint64_t blockBytes = 0;
  for (uint32_t k = 0; k < selected; ++k) {
    shapes[k] = ShapeOf(m, m->playingTracks[k]);
    blockBytes += uint64_t(shapes[k].ringBytes) + kAudioRingGap + shapes[k].decoderBytes;
  }
  if (blockBytes >= 0xFFFFFFFFu) return;
  m->soundBufferBlock = PopAllocAccount(&m->memoryUsed, static_cast<uint32_t>(blockBytes), nullptr,
                                        __FILE__, __LINE__);
  if (!m->soundBufferBlock) return;

  // Opened tracks fill the records from the front, so a dropped track leaves no gap and an open
  // device's record never moves.
  uint8_t* piece = static_cast<uint8_t*>(m->soundBufferBlock);
  uint32_t playing = 0;
  for (uint32_t k = 0; k < selected; ++k) {
    AudioTrack* track = &m->tracks[playing];
    if (OpenTrack(m, track, shapes[k], piece)) m->playingTracks[playing++] = shapes[k].fileTrack;
    piece += shapes[k].ringBytes + kAudioRingGap + shapes[k].decoderBytes;
  }
  m->playingTrackCount = playing;
  if (playing == 0) {
    // A failed back-end open may have cleared the record; the clock still reads its time scale.
    std::memset(&m->tracks[0], 0, sizeof(AudioTrack));
    m->tracks[0].rateFactor = kRateOne;
    return;
  }

  m->soundOn = 1;
  TakeLock(&Globals().sound);
  AddOpenTrackCount(static_cast<int32_t>(playing));
  ReleaseLock(&Globals().sound);
  StartSoundService(m);
}

void WakeSoundService(ZelkMovie* m) {
  if (SoundOnServiceThread(m) && g_parts.serviceWake) g_parts.serviceWake();
}

void ServiceSoundOnCaller(ZelkMovie* m) {
  if (SoundOnCallerThread(m) && g_parts.pump) g_parts.pump(m);
}

int SetSoundOnOff(ZelkMovie* m, int on) {
  return g_parts.setOnOff ? g_parts.setOnOff(m, on) : 0;
}

void ReleaseSoundService(ZelkMovie* m) {
  if (SoundOnServiceThread(m) && g_parts.serviceRelease)
    g_parts.serviceRelease((m->openFlags & ZELK_OPEN_KEEP_SERVICES) == 0);
}

}  // namespace zelk
