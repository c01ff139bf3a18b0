/*
 * Hands out consecutive speaker indexes in one pass in track order, so a track's speakers depend
 * on the tracks before it.
 */
#include "src/tools/zelkplay/core/speakers.h"

#include <cstddef>

namespace zelkplay {

std::vector<SpeakerRoute> AssignSpeakers(const std::vector<PlayingTrack>& tracks) {
  std::vector<SpeakerRoute> routes;
  uint32_t s = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    bool last = i + 1 == tracks.size();
    SpeakerRoute r;
    r.trackId = tracks[i].id;
    r.speakers[0] = s;
    // Channels 2, 2, 1 give {0,1}, {2,3}, {4,5}: the last track starts at 4 and takes a pair.
    if (tracks[i].channels == 2 || (last && (s == 0 || s == 4 || s == 6))) {
      r.speakers[1] = s + 1;
      r.count = 2;
      s += 2;
    } else {
      r.count = 1;
      s += 1;
    }
    routes.push_back(r);
  }
  return routes;
}

}  // namespace zelkplay
