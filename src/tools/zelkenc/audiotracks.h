// The sound tracks of a movie being made: one WAV file and one audio encoder each.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "options.h"
#include "sdk/encode/audio/audioencoder.h"
#include "sdk/encode/containerwriter.h"
#include "sdk/encode/media/wavreader.h"

namespace zelkenc {

class AudioTracks {
 public:
  // Opens every file. Throws std::runtime_error naming a file it cannot use.
  AudioTracks(const Options& options, uint32_t frameRate, uint32_t frameRateDiv);

  size_t count() const { return tracks_.size(); }
  // The track table entries.
  std::vector<zelk::enc::TrackSpec> Specs() const;
  // Every track's packet for the next frame.
  void NextPackets(std::vector<std::vector<uint8_t>>& out);
  // The track's file and its length in sample frames as its header gives it (0 when unknown).
  const std::string& path(size_t track) const { return tracks_[track].path; }
  uint64_t sampleFrames(size_t track) const { return tracks_[track].reader->info().sampleFrames; }
  uint32_t sampleRate(size_t track) const { return tracks_[track].reader->info().sampleRate; }
  // Signal-to-noise ratio of track i so far, in dB.
  double SignalToNoiseDb(size_t track) const { return tracks_[track].encoder->SignalToNoiseDb(); }

 private:
  struct Track {
    std::unique_ptr<zelk::enc::WavReader> reader;
    std::unique_ptr<zelk::enc::AudioEncoder> encoder;
    uint32_t id;
    std::string path;
  };
  std::vector<Track> tracks_;
};

}  // namespace zelkenc
