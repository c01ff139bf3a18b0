// Builds movie images: header, track table, frame index with key bits, and the frame packets.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

namespace zelk::enc {

struct TrackSpec {
  uint32_t bufferHint;
  uint32_t format;
  uint32_t id;
};

struct FrameSpec {
  bool key = true;
  std::vector<std::vector<uint8_t>>
      audio;                   // one per track, may be empty; missing ones count as empty
  std::vector<uint8_t> video;  // the whole video part as stored
};

struct MovieSpec {
  char version = 'i';
  uint32_t width = 0, height = 0, frameRate = 25, frameRateDiv = 1, flags = 0;
  std::vector<TrackSpec> tracks;
  uint32_t indexCount = 0;  // 0 = frame count; more reserves index slots
};

// The video part from plane payloads: alpha section (only when withAlpha), version-'i' luma
// length word, luma, chroma.
std::vector<uint8_t> BuildVideoPart(const std::vector<uint8_t>& alpha,
                                    const std::vector<uint8_t>& luma,
                                    const std::vector<uint8_t>& chroma, bool withAlpha,
                                    char version);

// Collects frames and lays out the movie. It writes header values as given, even ones that a
// reader rejects (tests build such movies on purpose); it only refuses what cannot be laid out:
// std::invalid_argument for a frame with more audio parts than tracks, std::length_error for an
// index with fewer slots than frames or a movie past 32-bit offsets.
class ContainerWriter {
 public:
  explicit ContainerWriter(MovieSpec layout);
  // Streaming form: the packets go to `packets` as they come instead of staying in memory; the
  // movie is then Head() followed by every byte written to `packets`.
  ContainerWriter(MovieSpec layout, std::ostream& packets);
  void AddFrame(const FrameSpec& frame);
  // The whole movie image. The writer keeps its frames, so more may be added and Finish called
  // again. Not for the streaming form (std::logic_error).
  std::vector<uint8_t> Finish() const;
  // Header, track table and frame index for the frames so far.
  std::vector<uint8_t> Head() const;

  uint32_t frameCount() const { return uint32_t(packetEnds_.size()); }
  uint32_t largestPacket() const { return largestPacket_; }
  // Track buffer hints may be settled once the sound is coded.
  void SetTrackBufferHint(size_t track, uint32_t hint) {
    layout_.tracks.at(track).bufferHint = hint;
  }

 private:
  MovieSpec layout_;
  std::ostream* sink_ = nullptr;
  uint64_t packetBytes_ = 0;
  std::vector<uint8_t> packet_;       // the packet being laid out
  std::vector<uint8_t> packets_;      // all frame packets, back to back (in-memory form)
  std::vector<uint64_t> packetEnds_;  // end of each packet within packets_
  std::vector<bool> keys_;
  uint32_t largestPacket_ = 0;
};

std::vector<uint8_t> WriteMovie(const MovieSpec& layout, const std::vector<FrameSpec>& frames);

}  // namespace zelk::enc
