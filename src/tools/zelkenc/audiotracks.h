// The sound tracks of a movie being made: one WAV file and one audio encoder each.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "options.h"
#include "sdk/encode/containerwriter.h"
#include "wavreader.h"

namespace zelkenc {

class AudioTracks {
 public:
  // Opens every file. Throws std::runtime_error naming a file it cannot use, or when sound
  // cannot be encoded.
  AudioTracks(const Options& options, uint32_t frameRate, uint32_t frameRateDiv);
  ~AudioTracks();

  size_t count() const { return readers_.size(); }
  // The track table entries (buffer hints as far as they are known).
  std::vector<zelk::enc::TrackSpec> Specs() const;
  // Every track's packet for the next frame.
  void NextPackets(std::vector<std::vector<uint8_t>>& out);
  // Signal-to-noise ratio of track i so far, in dB.
  double SignalToNoiseDb(size_t track) const;

 private:
  std::vector<std::unique_ptr<WavReader>> readers_;
  std::vector<uint32_t> ids_;
};

}  // namespace zelkenc
