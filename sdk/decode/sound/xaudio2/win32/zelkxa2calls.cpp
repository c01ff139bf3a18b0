// XAudio2 2.7 behind the XAudio2 back end: the engine made through COM by its class id, its
// mastering voice, and PCM source voices (the 2.7 interfaces, as the engine's DLL has them).
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <xaudio2.h>
// clang-format on

#include "sdk/decode/sound/xaudio2/zelkxa2.h"

namespace zelk {
namespace {

// {5a508685-a254-4fba-9b82-9a24b00306af} and {8bcf1f58-9fe7-4583-8ac6-e2adc465c8bb}.
constexpr GUID kClassXAudio2 = {
    0x5a508685, 0xa254, 0x4fba, {0x9b, 0x82, 0x9a, 0x24, 0xb0, 0x03, 0x06, 0xaf}};
constexpr GUID kInterfaceXAudio2 = {
    0x8bcf1f58, 0x9fe7, 0x4583, {0x8a, 0xc6, 0xe2, 0xad, 0xc4, 0x65, 0xc8, 0xbb}};
constexpr UINT32 kNoPitch = 2;  // XAUDIO2_VOICE_NOPITCH

IXAudio27* Engine(void* engine) {
  return static_cast<IXAudio27*>(engine);
}
IXAudio27SourceVoice* Voice(void* voice) {
  return static_cast<IXAudio27SourceVoice*>(voice);
}

void* CreateEngine() {
  // The result is ignored on purpose: it also reports a thread where COM is already running, and
  // creation can still succeed there.
  CoInitializeEx(nullptr, 0);
  void* engine = nullptr;
  if (FAILED(CoCreateInstance(kClassXAudio2, nullptr, CLSCTX_INPROC_SERVER, kInterfaceXAudio2,
                              &engine)) ||
      !engine)
    return nullptr;
  // A 2.7 engine is unusable until initialised, so one that fails here is released and reported as
  // null.
  if (FAILED(Engine(engine)->Initialize(0, XAUDIO2_ANY_PROCESSOR))) {
    Engine(engine)->Release();
    return nullptr;
  }
  return engine;
}

// Source voices are created without a send list and therefore play into this voice, so it must
// exist before them. The pointer is not kept; the voice lives on inside the engine.
int CreateMasteringVoice(void* engine) {
  IXAudio2MasteringVoice* master = nullptr;
  return SUCCEEDED(Engine(engine)->CreateMasteringVoice(
             &master, XAUDIO2_DEFAULT_CHANNELS, XAUDIO2_DEFAULT_SAMPLERATE, 0, 0, nullptr)) &&
         master;
}

// Returns 0 when the device cannot be queried.
uint32_t DeviceChannels(void* engine) {
  XAUDIO2_DEVICE_DETAILS details{};
  if (FAILED(Engine(engine)->GetDeviceDetails(0, &details))) return 0;
  return details.OutputFormat.Format.nChannels;
}

void* CreateSourceVoice(void* engine, uint32_t rate, uint32_t bits, uint32_t channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  format.nAvgBytesPerSec = (bits / 8) * channels * rate;
  format.nBlockAlign = static_cast<WORD>((bits / 8) * channels);
  format.wBitsPerSample = static_cast<WORD>(bits);
  IXAudio2SourceVoice* voice = nullptr;
  // No callback is registered, so progress has to be polled through BuffersQueued.
  if (FAILED(Engine(engine)->CreateSourceVoice(&voice, &format, kNoPitch, 1.0f, nullptr, nullptr,
                                               nullptr)))
    return nullptr;
  return voice;
}

// The engine keeps the pointer and copies nothing, so the bytes must stay in place and unchanged
// until the buffer has played. The zeroed fields mean the whole buffer, played once.
void Submit(void* voice, const void* data, uint32_t bytes) {
  XAUDIO2_BUFFER buffer{};
  buffer.AudioBytes = bytes;
  buffer.pAudioData = static_cast<const BYTE*>(data);
  Voice(voice)->SubmitSourceBuffer(&buffer, nullptr);
}

// The count includes the buffer now playing, so 0 means the voice has run dry.
uint32_t BuffersQueued(void* voice) {
  XAUDIO2_VOICE_STATE state{};
  Voice(voice)->GetState(&state);
  return state.BuffersQueued;
}

void Start(void* voice) {
  Voice(voice)->Start(0, 0);
}
// Queued buffers and the position in them are kept, so Start carries on where the sound stopped.
void Stop(void* voice) {
  Voice(voice)->Stop(0, 0);
}
void SetChannelVolumes(void* voice, uint32_t count, const float* volumes) {
  Voice(voice)->SetChannelVolumes(count, volumes, 0);
}
void SetOutputMatrix(void* voice, uint32_t sourceChannels, uint32_t destChannels,
                     const float* matrix) {
  // The null destination is allowed because the voice has a single output. The matrix holds one
  // row per destination channel, with a level for each source channel.
  Voice(voice)->SetOutputMatrix(nullptr, sourceChannels, destChannels, matrix, 0);
}
// Waits until the engine has finished with the voice, after which its buffers may be freed.
void DestroyVoice(void* voice) {
  Voice(voice)->DestroyVoice();
}

// Listed in the field order of Xa2Calls; Start, Stop and DestroyVoice share a signature, so a swap
// would compile.
constexpr Xa2Calls kCalls = {CreateEngine,
                             CreateMasteringVoice,
                             DeviceChannels,
                             CreateSourceVoice,
                             Submit,
                             BuffersQueued,
                             Start,
                             Stop,
                             SetChannelVolumes,
                             SetOutputMatrix,
                             DestroyVoice};

}  // namespace

const Xa2Calls* Xa2SystemCalls() {
  return &kCalls;
}

}  // namespace zelk
