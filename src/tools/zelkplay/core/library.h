// The library calls the player makes, as one record of operations: the real one forwards to
// libzelk, tests put a scripted movie with a clock of their own in its place.
#ifndef ZELKPLAY_CORE_LIBRARY_H
#define ZELKPLAY_CORE_LIBRARY_H

#include <cstdint>
#include <vector>

#include "src/tools/zelkplay/core/speakers.h"
#include "zelk/zelk.h"

namespace zelkplay {

class Library {
 public:
  virtual ~Library() = default;
  virtual int StartAsyncThread(uint32_t threadNumber) = 0;
  // Installs the sound back end of the player's sound-output number; returns the name chosen
  // (null when none could be installed).
  virtual const char* UseSoundOutput(int32_t number) = 0;
  virtual void SetFileOffset(uint64_t offset) = 0;
  virtual void SetFrameRate(uint32_t rate, uint32_t rateDiv) = 0;
  virtual void SetSoundTracks(uint32_t count, const uint32_t* ids) = 0;
  virtual void SetSimulate(uint32_t bytesPerSecond) = 0;
  virtual void SetIoBufferSize(uint32_t bytes) = 0;
  virtual HZELK OpenMovie(const char* name, uint32_t flags) = 0;
  virtual void CloseMovie(HZELK movie) = 0;
  virtual const char* GetError() = 0;
  virtual int ShouldWait(HZELK movie) = 0;
  virtual int DecodeFrameAsync(HZELK movie, uint32_t threadA, uint32_t threadB) = 0;
  virtual int DecodeFrameWait(HZELK movie) = 0;
  virtual void AdvanceFrame(HZELK movie) = 0;
  virtual int Pause(HZELK movie, int pause) = 0;
  virtual int32_t ConvertFrame(HZELK movie, void* dest, int32_t pitch, uint32_t destHeight,
                               uint32_t width, uint32_t height, uint32_t flags) = 0;
  virtual int32_t GetDirtyRects(HZELK movie, uint32_t bufferFlags) = 0;
  virtual const ZelkRect* DirtyRects(HZELK movie) = 0;
  virtual void GetRealtime(HZELK movie, ZelkRealtimeStats* stats) = 0;
  virtual void GetSummary(HZELK movie, ZelkPlaybackSummary* summary) = 0;
  virtual std::vector<PlayingTrack> PlayingTracks(HZELK movie) = 0;
  virtual void SetSpeakers(HZELK movie, uint32_t trackId, const uint32_t* speakers,
                           uint32_t count) = 0;
};

// The library itself.
Library& ZelkLibrary();

}  // namespace zelkplay

#endif
