#include "audiotracks.h"

#include <stdexcept>

namespace zelkenc {

AudioTracks::AudioTracks(const Options& options, uint32_t, uint32_t) {
  for (const AudioInput& in : options.audio) {
    readers_.push_back(std::make_unique<WavReader>(in.path));
    ids_.push_back(in.trackId);
  }
  // The sound coder is not part of this build yet: sound is refused rather than dropped.
  if (!readers_.empty())
    throw std::runtime_error(options.audio[0].path + ": audio encoding not available yet");
}

AudioTracks::~AudioTracks() = default;

std::vector<zelk::enc::TrackSpec> AudioTracks::Specs() const {
  return {};
}

void AudioTracks::NextPackets(std::vector<std::vector<uint8_t>>& out) {
  out.clear();
}

double AudioTracks::SignalToNoiseDb(size_t) const {
  return 0;
}

}  // namespace zelkenc
