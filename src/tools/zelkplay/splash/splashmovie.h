// The closing splash movie built into the player: one 224 x 252 frame at 10 frames per second,
// made when the player is built by zelkenc from a picture of zelksynth.
#ifndef ZELKPLAY_SPLASH_SPLASHMOVIE_H
#define ZELKPLAY_SPLASH_SPLASHMOVIE_H

#include <cstddef>

namespace zelkplay {

extern const unsigned char kSplashMovie[];
extern const size_t kSplashMovieSize;

}  // namespace zelkplay

#endif
