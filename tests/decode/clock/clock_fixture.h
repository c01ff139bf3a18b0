// Driving the playback clock in tests: a millisecond source that only moves when told, and
// movies with a playing track on a recording back end.
#pragma once
#include <cstdint>
#include <vector>

#include "sdk/decode/zelkmovie.h"
#include "zelk/zelk.h"

namespace zelk::test {

// Replaces the handle's clock while it lives. Tests read and set `now` directly.
class FakeClock {
 public:
  explicit FakeClock(uint32_t start);
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;
  static uint32_t now;
};

// What the recording back end and the sound parts were asked to do.
struct SoundLog {
  std::vector<int> pauses;  // the argument of each pause call
  std::vector<int> onOffs;  // the argument of each setOnOff call
  // When set: whether another thread found this lock free during each pause call.
  NuvLock* watchedLock = nullptr;
  std::vector<bool> lockFreeInPause;
};

// While it lives, a requested track opens and plays on a recording back end; afterwards the back
// end refuses every track again. The tracks are fed from the playback calls, or with
// `serviceThread` by a stand-in for the sound service thread (which feeds nothing).
class RecordingSound {
 public:
  explicit RecordingSound(bool serviceThread = false);
  ~RecordingSound();
  RecordingSound(const RecordingSound&) = delete;
  RecordingSound& operator=(const RecordingSound&) = delete;
  static SoundLog log;
};

// The clock's fields of a movie that has finished `decoded` decodes, its clock based `framesAgo`
// decodes back at `baseTime`.
void SetClock(ZelkMovie* movie, uint32_t decoded, uint32_t framesAgo, uint32_t baseTime);

}  // namespace zelk::test
