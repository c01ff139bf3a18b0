// The speakers of each playing track on a multichannel output (sound output 2): a running
// speaker index; a stereo track takes two speakers, and so does the last track when it starts
// at speaker 0, 4 or 6; every other track takes one.
#ifndef ZELKPLAY_CORE_SPEAKERS_H
#define ZELKPLAY_CORE_SPEAKERS_H

#include <cstdint>
#include <vector>

namespace zelkplay {

struct SpeakerRoute {
  uint32_t trackId = 0;
  uint32_t speakers[2] = {};
  uint32_t count = 0;
};

struct PlayingTrack {
  uint32_t id, channels;
};

std::vector<SpeakerRoute> AssignSpeakers(const std::vector<PlayingTrack>& tracks);

}  // namespace zelkplay

#endif
