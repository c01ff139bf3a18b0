// A sound back end whose devices are scripted by the test: each takes buffers of a fixed size
// while it has room, keeps every byte submitted in order, and records its calls.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "sdk/decode/sound/audiotrack.h"
#include "zelk/zelk.h"

namespace zelk::test {

struct ScriptedDevice {
  std::mutex mutex;  // the test reads while the sound thread may feed
  uint32_t bufferBytes = 1024;
  uint32_t room = 1u << 30;  // buffers the device takes before it is full
  std::vector<uint8_t> played;
  std::vector<uint8_t> buffer;
  std::vector<int> pauses, onOffs;
  std::vector<float> matrix;
  uint32_t matrixCount = 0;
  std::atomic<uint32_t> readyCalls{0};
  bool closed = false;
};

// What the next opens use. serviceMode 1 makes the playback calls feed the tracks.
struct ScriptedSound {
  static inline std::vector<ScriptedDevice*> devices;  // one per opened track, in open order
  static inline uint32_t bufferBytes = 1024;
  static inline uint32_t lowWater = 0;
  static inline uint32_t openBits = 0;  // 0 = as asked
  static inline bool speakers = false;

  static ScriptedDevice* Of(AudioTrack* t) {
    ScriptedDevice* d;
    std::memcpy(&d, t->backEndArea, sizeof(d));
    return d;
  }
  static int Ready(AudioTrack* t) {
    ScriptedDevice* d = Of(t);
    d->readyCalls.fetch_add(1);
    std::lock_guard g(d->mutex);
    return t->deviceOn && d->room > 0;
  }
  static int GetBuffer(AudioTrack* t, void** dest, uint32_t* capacity) {
    ScriptedDevice* d = Of(t);
    std::lock_guard g(d->mutex);
    d->buffer.assign(d->bufferBytes, 0xEE);
    *dest = d->buffer.data();
    *capacity = d->bufferBytes;
    return 1;
  }
  static int Submit(AudioTrack* t, uint32_t bytes) {
    ScriptedDevice* d = Of(t);
    std::lock_guard g(d->mutex);
    d->played.insert(d->played.end(), d->buffer.begin(), d->buffer.begin() + bytes);
    d->room -= 1;
    return 1;
  }
  static void Level(AudioTrack*, uint32_t) {}
  static int Pause(AudioTrack* t, int pause) {
    std::lock_guard g(Of(t)->mutex);
    Of(t)->pauses.push_back(pause);
    return pause != 0;
  }
  static int OnOff(AudioTrack* t, int on) {
    std::lock_guard g(Of(t)->mutex);
    Of(t)->onOffs.push_back(on);
    t->deviceOn = on != 0;
    return static_cast<int>(t->deviceOn);
  }
  static void Close(AudioTrack* t) {
    std::lock_guard g(Of(t)->mutex);
    Of(t)->closed = true;
  }
  static void Speakers(AudioTrack* t, const float* matrix, uint32_t count) {
    std::lock_guard g(Of(t)->mutex);
    Of(t)->matrix.assign(matrix, matrix + 16);
    Of(t)->matrixCount = count;
  }
  static int Open(AudioTrack* t, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t, HZELK) {
    std::memset(static_cast<void*>(t), 0, sizeof(*t));
    auto* d = new ScriptedDevice;
    d->bufferBytes = bufferBytes;
    devices.push_back(d);
    std::memcpy(t->backEndArea, &d, sizeof(d));
    t->deviceRate = rate;
    t->bits = openBits ? openBits : bits;
    t->channels = channels;
    t->lowWater = lowWater;
    t->deviceOn = 1;
    t->ops = {
        Ready, GetBuffer, Submit, Level, Level, Pause, OnOff, Close, speakers ? Speakers : nullptr};
    return 1;
  }
  static ZelkSoundOpen System(void*) { return Open; }
  static void Reset() {
    for (ScriptedDevice* d : devices) delete d;
    devices.clear();
    bufferBytes = 1024;
    lowWater = 0;
    openBits = 0;
    speakers = false;
  }
};

}  // namespace zelk::test
