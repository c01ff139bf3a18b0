// The Windows wave-output functions behind the waveOut back end.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <cstddef>

#include "sdk/decode/sound/waveout/zelkwo.h"

namespace zelk {
namespace {

// The casts below pass our headers straight to the system, so a field out of place would make it
// read or write the wrong memory. A mismatch stops the build here.
static_assert(sizeof(WaveHeader) == sizeof(WAVEHDR), "WaveHeader must be laid out as WAVEHDR");
static_assert(offsetof(WaveHeader, flags) == offsetof(WAVEHDR, dwFlags), "WAVEHDR flags");
static_assert(offsetof(WaveHeader, next) == offsetof(WAVEHDR, lpNext), "WAVEHDR next");
static_assert(kWaveHeaderDone == WHDR_DONE, "WHDR_DONE");

HWAVEOUT Device(void* device) {
  return static_cast<HWAVEOUT>(device);
}
WAVEHDR* Header(WaveHeader* header) {
  return reinterpret_cast<WAVEHDR*>(header);
}

void* Open(uint32_t rate, uint32_t bits, uint32_t channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  // Both derived values must agree with the rate, width and channel count: 16-bit stereo at 44100
  // Hz gives 4 bytes per block and 176400 bytes per second.
  format.nAvgBytesPerSec = (bits / 8) * channels * rate;
  format.nBlockAlign = static_cast<WORD>((bits / 8) * channels);
  format.wBitsPerSample = static_cast<WORD>(bits);
  HWAVEOUT device = nullptr;
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
    return nullptr;
  return device;
}
// The header's data pointer and length must be filled in before this, with its flags at zero.
void Prepare(void* device, WaveHeader* header) {
  waveOutPrepareHeader(Device(device), Header(header), sizeof(WAVEHDR));
}
void Write(void* device, WaveHeader* header) {
  waveOutWrite(Device(device), Header(header), sizeof(WAVEHDR));
}
void Pause(void* device) {
  waveOutPause(Device(device));
}
void Restart(void* device) {
  waveOutRestart(Device(device));
}
// Hands all queued buffers back marked done, which is what lets them be unprepared and the device
// closed.
void Reset(void* device) {
  waveOutReset(Device(device));
}
void Unprepare(void* device, WaveHeader* header) {
  waveOutUnprepareHeader(Device(device), Header(header), sizeof(WAVEHDR));
}
void Close(void* device) {
  waveOutClose(Device(device));
}
void SetVolume(void* device, uint32_t leftRight) {
  waveOutSetVolume(Device(device), leftRight);
}
// The count wraps to 0 after about 49.7 days, so use unsigned differences, not comparisons.
uint32_t Milliseconds() {
  return timeGetTime();
}

// Entries go by position. Several share a signature, so the compiler would not notice Pause and
// Restart swapped.
constexpr WaveOutCalls kCalls = {Open,  Prepare,   Write, Pause,     Restart,
                                 Reset, Unprepare, Close, SetVolume, Milliseconds};

}  // namespace

const WaveOutCalls* WaveOutSystemCalls() {
  return &kCalls;
}

}  // namespace zelk
