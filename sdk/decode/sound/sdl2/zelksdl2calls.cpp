// The SDL functions behind the SDL2 sound back end.
#include <SDL.h>

#include <atomic>

#include "platform/nuvclock.h"
#include "sdk/decode/sound/sdl2/zelksdl2.h"

namespace zelk {
namespace {

// SDL counts its subsystem starts; the back end starts it once and keeps it for the process.
int Init() {
  static std::atomic<int> started{0};
  if (started.load(std::memory_order_acquire)) return 1;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  started.store(1, std::memory_order_release);
  return 1;
}

uint32_t Open(uint32_t rate, uint32_t bits, uint32_t channels, uint32_t samples,
              uint32_t* obtainedSamples) {
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = static_cast<int>(rate);
  want.format = bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(channels);
  want.samples = static_cast<Uint16>(samples);
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  *obtainedSamples = device ? have.samples : 0;
  return device;
}

void Pause(uint32_t device, int pause) {
  SDL_PauseAudioDevice(device, pause);
}
int Queue(uint32_t device, const void* data, uint32_t bytes) {
  return SDL_QueueAudio(device, data, bytes) == 0;
}
uint32_t Queued(uint32_t device) {
  return SDL_GetQueuedAudioSize(device);
}
void Clear(uint32_t device) {
  SDL_ClearQueuedAudio(device);
}
void Close(uint32_t device) {
  SDL_CloseAudioDevice(device);
}

constexpr Sdl2Calls kCalls = {Init, Open, Pause, Queue, Queued, Clear, Close, NuvMilliseconds};

}  // namespace

const Sdl2Calls* Sdl2SystemCalls() {
  return &kCalls;
}

}  // namespace zelk
