// The sound back ends built into this library: one entry each, found by name or by the player's
// sound-output number. Each back end's folder provides the installer its entry names.
#pragma once
#include <cstdint>

namespace zelk {

struct SoundBackEnd {
  const char* name;      // "dsound", "waveout", "xaudio2", "sdl2", "null"
  int32_t playerNumber;  // the player's sound-output number, or -1 when it has none
  int (*install)();      // installs the back end as ZelkSetSoundSystem does; 1 on success
};

// The table, the platform's default first; `count` receives its length.
const SoundBackEnd* SoundBackEnds(uint32_t* count);
// The entry of that name, or null.
const SoundBackEnd* FindSoundBackEnd(const char* name);
// The entry that a player sound-output number selects: the one carrying that number, else the
// platform's default.
const SoundBackEnd* SoundBackEndForNumber(int32_t number);

}  // namespace zelk
