// The sound tracks of an open movie as its users query them: the file's table and the tracks
// this open plays.
#include "sdk/decode/zelkmovie.h"

namespace {

// Fills info from the file's table at index, which the caller must have checked against
// trackCount. The search turns the table index into a play position: with playingTracks {2, 0},
// index 0 gets playing 1, and index 1 keeps ZELK_NOT_PLAYING.
void Describe(const ZelkMovie* m, uint32_t index, ZelkTrackInfo* info) {
  const uint32_t format = zelk::ColumnWord(m->trackFormats, index);
  info->id = zelk::ColumnWord(m->trackIds, index);
  info->rate = zelk::TrackRate(format);
  info->channels = zelk::TrackChannels(format);
  info->bits = zelk::TrackBits(format);
  info->playable = zelk::TrackPlayable(format);
  info->playing = ZELK_NOT_PLAYING;
  for (uint32_t k = 0; k < m->playingTrackCount; ++k) {
    if (m->playingTracks[k] == index) {
      info->playing = k;
      break;
    }
  }
}

}  // namespace

extern "C" uint32_t ZelkGetTrackCount(HZELK movie) {
  return movie ? zelk::MovieOf(movie)->trackCount : 0;
}

extern "C" uint32_t ZelkGetPlayingTrackCount(HZELK movie) {
  return movie ? zelk::MovieOf(movie)->playingTrackCount : 0;
}

// Takes an index into the file's table, whether or not that track plays. On a 0 return info is
// left untouched.
extern "C" int ZelkGetTrackInfo(HZELK movie, uint32_t index, ZelkTrackInfo* info) {
  if (!movie || !info || index >= zelk::MovieOf(movie)->trackCount) return 0;
  Describe(zelk::MovieOf(movie), index, info);
  return 1;
}

// Here the number is a position among the playing tracks, which playingTracks maps to the table
// index that Describe expects.
extern "C" int ZelkGetPlayingTrackInfo(HZELK movie, uint32_t playing, ZelkTrackInfo* info) {
  if (!movie || !info || playing >= zelk::MovieOf(movie)->playingTrackCount) return 0;
  const ZelkMovie* m = zelk::MovieOf(movie);
  Describe(m, m->playingTracks[playing], info);
  return 1;
}
