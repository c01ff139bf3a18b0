// Movies with real sound, made by our own encoder and container writer: small pictures and one
// encoded packet per track and frame, with the PCM that the track's own decoder makes of those
// packets, decoded packet by packet as the encoder itself checks them.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "decode/frame/doframe_movies.h"
#include "encode/audio_encoder_fixture.h"
#include "sdk/encode/audio/audioencoder.h"
#include "sdk/encode/containerwriter.h"

namespace zelk::test {

struct SoundTrackRecipe {
  uint32_t rate;
  uint32_t channels;
  enc::AudioVariant variant;
  uint32_t id;
};

struct SoundMovie {
  std::vector<uint8_t> bytes;
  std::vector<std::vector<int16_t>> pcm;          // per track, in file order: every frame's sound
  std::vector<std::vector<uint32_t>> frameBytes;  // per track: PCM bytes of each frame
};

// Changes the packet of (track, frame) before it is stored and decoded for the reference.
using PacketDamage = std::function<void(uint32_t track, uint32_t frame, std::vector<uint8_t>&)>;

inline SoundMovie MakeSoundMovie(const std::vector<SoundTrackRecipe>& tracks, uint32_t frames,
                                 const PacketDamage& damage = nullptr) {
  constexpr uint32_t kFrameRate = 25;
  std::vector<std::unique_ptr<enc::audiotest::VectorSource>> sources;
  std::vector<std::unique_ptr<enc::AudioEncoder>> encoders;
  std::vector<enc::audiotest::TrackPlayer> players;
  enc::MovieSpec layout;
  layout.width = 32;
  layout.height = 16;
  layout.frameRate = kFrameRate;
  for (size_t t = 0; t < tracks.size(); ++t) {
    const SoundTrackRecipe& r = tracks[t];
    enc::AudioEncoderConfig c;
    c.sampleRate = r.rate;
    c.channels = r.channels;
    c.variant = r.variant;
    c.frameRate = kFrameRate;
    // The sound ends a little before the pictures, so the last packets carry silence.
    const size_t sampleFrames = size_t(r.rate) * (frames - 2) / kFrameRate;
    sources.push_back(std::make_unique<enc::audiotest::VectorSource>(
        enc::audiotest::Tone(r.rate, r.channels, sampleFrames, 440.0 + 110.0 * double(t)),
        r.channels));
    encoders.push_back(std::make_unique<enc::AudioEncoder>(c, *sources.back()));
    players.emplace_back(encoders.back()->FormatWord());
    layout.tracks.push_back({encoders.back()->BufferHint(), encoders.back()->FormatWord(), r.id});
  }
  SoundMovie movie;
  movie.pcm.resize(tracks.size());
  movie.frameBytes.resize(tracks.size());
  PictureMovieRecipe picture;
  picture.width = layout.width;
  picture.height = layout.height;
  enc::ContainerWriter writer(layout);
  for (uint32_t k = 0; k < frames; ++k) {
    enc::FrameSpec f = PictureFrame(picture, k);
    for (uint32_t t = 0; t < tracks.size(); ++t) {
      const std::span<const uint8_t> coded = encoders[t]->NextPacket();
      std::vector<uint8_t> packet(coded.begin(), coded.end());
      if (damage) damage(t, k, packet);
      const std::vector<int16_t> pcm = players[t].Decode(packet);
      movie.pcm[t].insert(movie.pcm[t].end(), pcm.begin(), pcm.end());
      movie.frameBytes[t].push_back(uint32_t(pcm.size() * 2));
      f.audio.push_back(std::move(packet));
    }
    writer.AddFrame(f);
  }
  movie.bytes = writer.Finish();
  return movie;
}

}  // namespace zelk::test
