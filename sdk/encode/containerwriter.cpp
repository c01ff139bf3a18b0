/*
 * Builds a movie image from frames: AddFrame lays each frame out as one packet and records its end
 * and key flag, and Head later turns those records into the header, track table and index. Finish
 * joins the head and the packets kept in memory, while the streaming form passes each packet to
 * the stream and leaves only the head to be asked for. The head describes just the frames added so
 * far, so it is built again after more are added. WriteMovie runs the in-memory sequence in one
 * call.
 */
#include "sdk/encode/containerwriter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "sdk/decode/zelkformat.h"

namespace zelk::enc {
namespace {

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Section length words count themselves.
void PutSection(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  // Tested before the 4 is added, so that the length word cannot wrap. An empty section is written
  // as the word 4.
  if (bytes.size() > 0xFFFFFFFFu - 4) throw std::length_error("video section too large");
  PutLe32(out, uint32_t(bytes.size() + 4));
  Append(out, bytes);
}

}  // namespace

std::vector<uint8_t> BuildVideoPart(const std::vector<uint8_t>& alpha,
                                    const std::vector<uint8_t>& luma,
                                    const std::vector<uint8_t>& chroma, bool withAlpha,
                                    char version) {
  std::vector<uint8_t> out;
  out.reserve(alpha.size() + luma.size() + chroma.size() + 8);
  if (withAlpha) PutSection(out, alpha);
  // With 10 bytes of luma, version 'i' first writes the word 14. Chroma has no length word in
  // either layout and runs on to the end of the part.
  if (version == 'i') {
    PutSection(out, luma);
  } else {
    Append(out, luma);
  }
  Append(out, chroma);
  return out;
}

ContainerWriter::ContainerWriter(MovieSpec layout) : layout_(std::move(layout)) {}

ContainerWriter::ContainerWriter(MovieSpec layout, std::ostream& packets)
    : layout_(std::move(layout)), sink_(&packets) {}

void ContainerWriter::AddFrame(const FrameSpec& frame) {
  // The size checks here and below come before the packet is stored or counted, so a refused frame
  // leaves the movie as it was.
  if (frame.audio.size() > layout_.tracks.size()) {
    throw std::invalid_argument("frame has more audio parts than the movie has tracks");
  }
  packet_.clear();
  for (size_t track = 0; track < layout_.tracks.size(); ++track) {
    static const std::vector<uint8_t> kNoSound;
    const std::vector<uint8_t>& part = track < frame.audio.size() ? frame.audio[track] : kNoSound;
    if (part.size() > 0xFFFFFFFFu) throw std::length_error("audio part too large");
    // A track without sound still takes its word, 0. Unlike a section length, this one does not
    // count itself.
    PutLe32(packet_, uint32_t(part.size()));
    Append(packet_, part);
  }
  Append(packet_, frame.video);
  // Index entries keep the key bit in bit 0, so every packet must start at an even offset: an
  // odd packet gets one padding byte at its end (past the chroma data, where decoding stops).
  if (packet_.size() & 1) packet_.push_back(0);
  // Taken after the padding, so the index and the largest packet size include the pad byte.
  const uint64_t size = packet_.size();
  if (size > 0xFFFFFFFFu) throw std::length_error("frame packet too large");
  if (sink_) {
    sink_->write(reinterpret_cast<const char*>(packet_.data()), std::streamsize(size));
  } else {
    Append(packets_, packet_);
  }
  packetBytes_ += size;
  largestPacket_ = std::max(largestPacket_, uint32_t(size));
  // Ends count from the first packet, because its place in the file depends on the index size,
  // which only Head settles. Packets of 10 and 6 bytes give 10 and 16.
  packetEnds_.push_back(packetBytes_);
  keys_.push_back(frame.key);
}

std::vector<uint8_t> ContainerWriter::Finish() const {
  if (sink_) throw std::logic_error("a streaming movie is its head and the packet stream");
  std::vector<uint8_t> out = Head();
  Append(out, packets_);
  return out;
}

std::vector<uint8_t> ContainerWriter::Head() const {
  const uint32_t frames = frameCount();
  const uint32_t indexCount = layout_.indexCount ? layout_.indexCount : frames;
  if (indexCount < frames) throw std::length_error("fewer index slots than frames");
  const uint64_t tracks = layout_.tracks.size();
  const uint64_t first = kHeaderSize + TableBytes(tracks, indexCount);
  const uint64_t total = first + packetBytes_;
  // The end of the last frame is an index entry too, so it must fit in 32 bits.
  if (total > 0xFFFFFFFEu) throw std::length_error("movie past 32-bit offsets");

  std::vector<uint8_t> out;
  out.reserve(first);
  for (uint8_t c : {uint8_t('Z'), uint8_t('L'), uint8_t('K'), uint8_t(layout_.version)}) {
    out.push_back(c);
  }
  // The first word leaves out the four tag bytes and itself, hence total - 8.
  for (uint32_t v :
       {uint32_t(total - 8), frames, largestPacket_, indexCount, layout_.width, layout_.height,
        layout_.frameRate, layout_.frameRateDiv, layout_.flags, uint32_t(tracks)}) {
    PutLe32(out, v);
  }
  // The table goes field by field, not track by track: all hints, then all formats, then all ids.
  for (const TrackSpec& t : layout_.tracks) PutLe32(out, t.bufferHint);
  for (const TrackSpec& t : layout_.tracks) PutLe32(out, t.format);
  for (const TrackSpec& t : layout_.tracks) PutLe32(out, t.id);
  uint64_t offset = first;
  for (uint32_t i = 0; i < frames; ++i) {
    // Each packet starts where the one before ends. With first = 100, ends 10 and 16 and only
    // frame 0 a key, the entries are 101 and 110.
    PutLe32(out, uint32_t(offset) | (keys_[i] ? 1u : 0u));
    offset = first + packetEnds_[i];
  }
  // The end entry and the reserved slots after it all point at the movie end.
  for (uint32_t i = frames; i <= indexCount; ++i) PutLe32(out, uint32_t(total));
  return out;
}

std::vector<uint8_t> WriteMovie(const MovieSpec& layout, const std::vector<FrameSpec>& frames) {
  ContainerWriter writer(layout);
  for (const FrameSpec& frame : frames) writer.AddFrame(frame);
  return writer.Finish();
}

}  // namespace zelk::enc
