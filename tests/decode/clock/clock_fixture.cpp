/*
 * Puts a hand-driven clock and a recording sound back end under the playback code. RecordingSystem
 * hands out RecordingOpen, which installs RecordPause in the track it opens, so later pauses land
 * in the shared log. The clock value, the log and the play flag are static, so two fixtures of one
 * kind must not overlap in time.
 */
#include "decode/clock/clock_fixture.h"

#include <cstring>
#include <thread>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/sound/zelksound.h"

namespace zelk::test {
namespace {

// The destructor leaves RecordingSystem registered and clears this flag instead, which makes
// RecordingOpen return 0.
bool g_soundPlays = false;

uint32_t FakeNow() {
  return FakeClock::now;
}

int RecordPause(AudioTrack*, int pause) {
  SoundLog& log = RecordingSound::log;
  log.pauses.push_back(pause);
  if (log.watchedLock) {
    bool free = false;
    // The probe runs on its own thread so that a lock held by the pausing thread shows as taken;
    // the join makes the result ready to read.
    std::thread([&] {
      free = NuvLockTry(log.watchedLock, 0) != 0;
      if (free) NuvLockRelease(log.watchedLock);
    }).join();
    log.lockFreeInPause.push_back(free);
  }
  return pause;
}

int RecordingOpen(AudioTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t, HZELK) {
  std::memset(static_cast<void*>(t), 0, sizeof(*t));
  if (!g_soundPlays) return 0;
  t->deviceRate = rate;
  t->bits = bits;
  t->channels = channels;
  t->deviceOn = 1;
  t->ops.pause = RecordPause;
  return 1;
}

ZelkSoundOpen RecordingSystem(void*) {
  return RecordingOpen;
}

int ServiceStart() {
  return 1;
}
void ServiceRelease(int) {}

int SetOnOff(ZelkMovie* m, int on) {
  RecordingSound::log.onOffs.push_back(on);
  m->soundOn = static_cast<uint32_t>(on);
  return on;
}

}  // namespace

uint32_t FakeClock::now = 0;

FakeClock::FakeClock(uint32_t start) {
  now = start;
  SetHandleClock(FakeNow);
}

FakeClock::~FakeClock() {
  SetHandleClock(nullptr);
}

SoundLog RecordingSound::log;

RecordingSound::RecordingSound(bool serviceThread) {
  log = SoundLog{};
  g_soundPlays = true;
  ZelkSetSoundSystem(RecordingSystem, nullptr);
  // The frame decode hands the tracks' parts to the library's own decoder.
  SoundParts parts = DefaultSoundParts();
  parts.setOnOff = SetOnOff;
  parts.serviceStart = serviceThread ? ServiceStart : nullptr;
  parts.serviceRelease = serviceThread ? ServiceRelease : nullptr;
  parts.serviceWake = nullptr;
  InstallSoundParts(parts);
}

RecordingSound::~RecordingSound() {
  g_soundPlays = false;
  InstallSoundParts(DefaultSoundParts());
}

void SetClock(ZelkMovie* m, uint32_t decoded, uint32_t framesAgo, uint32_t baseTime) {
  m->framesDecoded = decoded;
  // Unsigned, so framesAgo must not exceed decoded: 10 and 3 give base frame 7.
  m->clockBaseFrame = decoded - framesAgo;
  m->clockBaseTime = baseTime;
  m->pauseOffset = 0;
}

}  // namespace zelk::test
