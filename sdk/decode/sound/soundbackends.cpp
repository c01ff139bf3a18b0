// The back-end table. Which entries exist is decided by the build (one option per back end).
#include "sdk/decode/sound/soundbackends.h"

#include <cstring>

#include "zelk/zelk.h"
#if defined(ZELK_SOUND_SDL2)
#include "sdk/decode/sound/sdl2/zelksdl2.h"
#endif
#if defined(ZELK_SOUND_DSOUND)
#include "sdk/decode/sound/dsound/zelkds.h"
#endif
#if defined(ZELK_SOUND_WAVEOUT)
#include "sdk/decode/sound/waveout/zelkwo.h"
#endif
#if defined(ZELK_SOUND_XAUDIO2)
#include "sdk/decode/sound/xaudio2/zelkxa2.h"
#endif

namespace zelk {
namespace {

#if defined(ZELK_SOUND_SDL2)
// Table entries take no argument, so each wrapper binds its install function with a null
// parameter.
int UseSdl2() {
  return ZelkSetSoundSystem(Sdl2Install, nullptr);
}
#endif

#if defined(ZELK_SOUND_DSOUND)
int UseDirectSound() {
  return ZelkSetSoundSystem(DsInstall, nullptr);
}
#endif

#if defined(ZELK_SOUND_WAVEOUT)
int UseWaveOut() {
  return ZelkSetSoundSystem(WaveOutInstall, nullptr);
}
#endif

#if defined(ZELK_SOUND_XAUDIO2)
int UseXAudio2() {
  return ZelkSetSoundSystem(Xa2Install, nullptr);
}
#endif

// Order matters: the first entry built is the default, used for a null name and for numbers no
// entry claims. A player number of -1 means the entry cannot be reached by number.
constexpr SoundBackEnd kBackEnds[] = {
#if defined(ZELK_SOUND_SDL2)
    {"sdl2", -1, UseSdl2},
#endif
#if defined(ZELK_SOUND_DSOUND)
    {"dsound", -1, UseDirectSound},
#endif
#if defined(ZELK_SOUND_WAVEOUT)
    {"waveout", 1, UseWaveOut},
#endif
#if defined(ZELK_SOUND_XAUDIO2)
    {"xaudio2", 2, UseXAudio2},
#endif
#if defined(ZELK_SOUND_NULL)
    {"null", -1, ZelkUseNullSound},
#endif
};

}  // namespace

const SoundBackEnd* SoundBackEnds(uint32_t* count) {
  *count = static_cast<uint32_t>(sizeof(kBackEnds) / sizeof(kBackEnds[0]));
  return kBackEnds;
}

const SoundBackEnd* FindSoundBackEnd(const char* name) {
  if (!name) return nullptr;
  for (const SoundBackEnd& b : kBackEnds)
    if (std::strcmp(b.name, name) == 0) return &b;
  return nullptr;
}

const SoundBackEnd* SoundBackEndForNumber(int32_t number) {
  // Skipping negative numbers keeps a request for -1 from matching an entry marked -1: with only
  // waveout and null built, it yields waveout, the first entry, and not null.
  for (const SoundBackEnd& b : kBackEnds)
    if (b.playerNumber >= 0 && b.playerNumber == number) return &b;
  return &kBackEnds[0];
}

}  // namespace zelk

extern "C" const char* ZelkSoundBackEndName(uint32_t index) {
  uint32_t count = 0;
  const zelk::SoundBackEnd* all = zelk::SoundBackEnds(&count);
  // Null past the end lets a caller list the names by counting up from 0.
  return index < count ? all[index].name : nullptr;
}

extern "C" const char* ZelkSoundBackEndForNumber(int32_t number) {
  return zelk::SoundBackEndForNumber(number)->name;
}

extern "C" int ZelkUseSoundBackEnd(const char* name) {
  uint32_t count = 0;
  // A null name picks the first entry, whereas an unknown name finds nothing and returns 0 with
  // nothing installed.
  const zelk::SoundBackEnd* b = name ? zelk::FindSoundBackEnd(name) : zelk::SoundBackEnds(&count);
  return b ? b->install() : 0;
}
