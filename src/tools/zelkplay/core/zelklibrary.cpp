// The player's library record filled with libzelk's calls.
#include <cstring>

#include "src/tools/zelkplay/core/library.h"

namespace zelkplay {
namespace {

// Passes the player's Library calls on to libzelk, mostly one for one. The one piece of state kept
// here is drainSound_, which UseSoundOutput sets and DecodeFrameWait reads.
class RealLibrary final : public Library {
 public:
  int StartAsyncThread(uint32_t n) override { return ZelkStartAsyncThread(n); }
  // Null when the number has no back end or libzelk does not accept it; drainSound_ then keeps the
  // value from the last successful choice.
  const char* UseSoundOutput(int32_t number) override {
    const char* name = ZelkSoundBackEndForNumber(number);
    if (!name || !ZelkUseSoundBackEnd(name)) return nullptr;
    // Set again on each successful choice, so changing from "null" to another back end stops the
    // draining.
    drainSound_ = std::strcmp(name, "null") == 0;
    return name;
  }
  void SetFileOffset(uint64_t offset) override { ZelkSetFileOffset(offset); }
  void SetFrameRate(uint32_t r, uint32_t d) override { ZelkSetFrameRate(r, d); }
  void SetSoundTracks(uint32_t count, const uint32_t* ids) override {
    ZelkSetSoundTracks(count, ids);
  }
  void SetSimulate(uint32_t rate) override { ZelkSetSimulate(rate); }
  void SetIoBufferSize(uint32_t bytes) override { ZelkSetIoBufferSize(bytes); }
  HZELK OpenMovie(const char* name, uint32_t flags) override { return ZelkOpenMovie(name, flags); }
  void CloseMovie(HZELK movie) override { ZelkCloseMovie(movie); }
  const char* GetError() override { return ZelkGetError(); }
  int ShouldWait(HZELK movie) override { return ZelkShouldWait(movie); }
  int DecodeFrameAsync(HZELK movie, uint32_t a, uint32_t b) override {
    return ZelkDecodeFrameAsync(movie, a, b);
  }
  // The null back end leaves the decoded sound in the tracks' rings: it is dropped here, between
  // frames, so that no ring overflows.
  int DecodeFrameWait(HZELK movie) override {
    // The result is kept before the drain, so the caller gets the decoder's own answer. Draining
    // happens whatever that answer is.
    int r = ZelkDecodeFrameWait(movie);
    if (drainSound_)
      ZelkDrainSound(
          movie, [](void*, uint32_t, const uint8_t*, uint32_t) {}, nullptr);
    return r;
  }
  void AdvanceFrame(HZELK movie) override { ZelkAdvanceFrame(movie); }
  int Pause(HZELK movie, int pause) override { return ZelkPause(movie, pause); }
  int32_t ConvertFrame(HZELK movie, void* dest, int32_t pitch, uint32_t destHeight, uint32_t w,
                       uint32_t h, uint32_t flags) override {
    return ZelkConvertFrame(movie, dest, pitch, destHeight, w, h, flags);
  }
  int32_t GetDirtyRects(HZELK movie, uint32_t flags) override {
    return ZelkGetDirtyRects(movie, flags);
  }
  const ZelkRect* DirtyRects(HZELK movie) override { return ZelkDirtyRects(movie); }
  void GetRealtime(HZELK movie, ZelkRealtimeStats* s) override { ZelkGetRealtime(movie, s); }
  void GetSummary(HZELK movie, ZelkPlaybackSummary* s) override { ZelkGetSummary(movie, s); }
  // Asks for index 0, 1, 2 and so on until libzelk reports no further track; with no playing track
  // the list is empty. The order matters, because AssignSpeakers numbers the speakers by position
  // in this list.
  std::vector<PlayingTrack> PlayingTracks(HZELK movie) override {
    std::vector<PlayingTrack> tracks;
    ZelkTrackInfo info;
    for (uint32_t i = 0; ZelkGetPlayingTrackInfo(movie, i, &info); ++i)
      tracks.push_back({info.id, info.channels});
    return tracks;
  }
  void SetSpeakers(HZELK movie, uint32_t id, const uint32_t* speakers, uint32_t n) override {
    ZelkSetSpeakerVolumes(movie, id, speakers, n);
  }

 private:
  // Belongs to the library object and not to a movie, so it applies to every movie decoded through
  // it.
  bool drainSound_ = false;
};

}  // namespace

// The single instance is made on the first call and lasts until the program ends, so callers may
// keep the reference, and a sound output chosen once stays in force for later movies.
Library& ZelkLibrary() {
  static RealLibrary library;
  return library;
}

}  // namespace zelkplay
