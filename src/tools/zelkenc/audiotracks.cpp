/*
 * Opens each WAV input with its own encoder, then hands RunEncode one packet per track for each
 * frame. Tracks stay in the order of options.audio, so an index means the same track in Specs,
 * NextPackets and the accessors.
 */
#include "audiotracks.h"

#include <stdexcept>

namespace zelkenc {

AudioTracks::AudioTracks(const Options& options, uint32_t frameRate, uint32_t frameRateDiv) {
  for (const AudioInput& in : options.audio) {
    Track t;
    t.reader = std::make_unique<zelk::enc::WavReader>(in.path);
    const zelk::enc::WavInfo& info = t.reader->info();
    zelk::enc::AudioEncoderConfig config;
    config.sampleRate = info.sampleRate;
    config.channels = info.channels;
    config.bitsPerSample = info.bitsPerSample;
    config.variant = options.audioVariant;
    config.quality = options.audioQuality;
    config.frameRate = frameRate;
    config.frameRateDiv = frameRateDiv;
    try {
      t.encoder = std::make_unique<zelk::enc::AudioEncoder>(config, *t.reader);
    } catch (const std::invalid_argument& e) {
      // Rethrown with the path in front, because a configuration error alone doesn't say which
      // input it concerns.
      throw std::runtime_error(in.path + ": " + e.what());
    }
    t.id = in.trackId;
    t.path = in.path;
    // The encoder was built on *t.reader; the reader is on the heap, so this move leaves its
    // address unchanged.
    tracks_.push_back(std::move(t));
  }
}

std::vector<zelk::enc::TrackSpec> AudioTracks::Specs() const {
  std::vector<zelk::enc::TrackSpec> specs;
  for (const Track& t : tracks_)
    specs.push_back({t.encoder->BufferHint(), t.encoder->FormatWord(), t.id});
  return specs;
}

void AudioTracks::NextPackets(std::vector<std::vector<uint8_t>>& out) {
  out.resize(tracks_.size());
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const std::span<const uint8_t> packet = tracks_[i].encoder->NextPacket();
    out[i].assign(packet.begin(), packet.end());
  }
}

}  // namespace zelkenc
