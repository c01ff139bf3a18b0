// Movie file inspection for the library's users: the open's checks and the file's layout on bytes
// the caller read, in the public records.
#include <cstring>

#include "sdk/decode/zelkformat.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/zelkpacket.h"
#include "zelk/zelk.h"

namespace {

// The open's test on the statistics rings: a second's entries of every ring in 32-bit sizes.
static_assert(uint64_t(ZELK_MAX_WHOLE_FPS) * 4 * zelk::kStatRingCount <= 0xFFFFFFFFu &&
              (uint64_t(ZELK_MAX_WHOLE_FPS) + 1) * 4 * zelk::kStatRingCount > 0xFFFFFFFFu);

// The internal header, rebuilt from the public record; the checks already ran on the bytes.
zelk::FileHeader Internal(const ZelkFileHeader& h) {
  zelk::FileHeader f{};
  std::memcpy(f.magic, "ZLK", 3);
  // The public record carries only the version letter, so the three fixed letters are written back
  // in front of it. A record filled from rejected bytes would therefore look like a good magic
  // here, which is why only a header that passed ZelkInspectHeader belongs in the calls below.
  f.magic[3] = uint8_t(h.version);
  f.sizeField = h.sizeField;
  f.frameCount = h.frameCount;
  f.largestFrameSize = h.largestFrameSize;
  f.indexCount = h.indexCount;
  f.width = h.width;
  f.height = h.height;
  f.frameRate = h.frameRate;
  f.frameRateDiv = h.frameRateDiv;
  f.flags = h.flags;
  f.trackCount = h.trackCount;
  return f;
}

ZelkPacketPart Public(const zelk::PacketPart& p) {
  return {p.data, p.size, p.stored, uint32_t(p.state)};
}

}  // namespace

// Fills the record even when it returns an error, so the caller can still look at the fields of a
// refused header; fields that lie past `available` read as 0. Null means the header was accepted.
extern "C" const char* ZelkInspectHeader(const void* bytes, size_t available,
                                         ZelkFileHeader* header) {
  zelk::FileHeader f;
  const char* error = zelk::CheckHeaderBytes(static_cast<const uint8_t*>(bytes), available, &f);
  *header = {char(f.magic[3]), f.sizeField, f.frameCount, f.largestFrameSize,
             f.indexCount,     f.width,     f.height,     f.frameRate,
             f.frameRateDiv,   f.flags,     f.trackCount};
  return error;
}

extern "C" uint64_t ZelkInspectTableBytes(const ZelkFileHeader* header) {
  return zelk::TableBytes(Internal(*header));
}

// Needs a header that ZelkInspectHeader accepted: its counts and rate are not checked again, and a
// zero frameRateDiv would divide by zero. The table pointers handed out point into `bytes`, which
// must outlive the record.
extern "C" const char* ZelkInspectTables(const ZelkFileHeader* header, const void* bytes,
                                         size_t available, ZelkFileTables* tables) {
  *tables = {};
  const zelk::FileHeader f = Internal(*header);
  zelk::MovieTables located{};
  zelk::IndexSummary summary{};
  if (const char* error = zelk::CheckTableBytes(f, static_cast<const uint8_t*>(bytes), available,
                                                &located, &summary)) {
    // The record stays cleared on this path, so its zero counts make ZelkInspectTrack and
    // ZelkInspectFrame refuse every index.
    return error;
  }
  *tables = {located.bufferHints,
             located.formats,
             located.ids,
             located.index,
             f.trackCount,
             f.frameCount,
             zelk::WholeFramesPerSecond(f.frameRate, f.frameRateDiv),
             summary.peakSecondBytes,
             summary.peakSecondFrame,
             summary.allKeyFrames};
  return nullptr;
}

extern "C" int ZelkInspectTrack(const ZelkFileTables* tables, uint32_t index,
                                ZelkFileTrack* track) {
  // The columns lie back to back, so an index past the last track would read a word of the next
  // column.
  if (index >= tables->trackCount) return 0;
  const uint32_t format = zelk::TableWord(tables->formats, index);
  *track = {zelk::TableWord(tables->bufferHints, index),
            format,
            zelk::TableWord(tables->ids, index),
            zelk::TrackRate(format),
            zelk::TrackChannels(format),
            zelk::TrackBits(format),
            zelk::TrackPlayable(format),
            zelk::TrackVariant(format)};
  return 1;
}

extern "C" int ZelkInspectFrame(const ZelkFileTables* tables, uint32_t index, ZelkFrameSpan* span) {
  // The table has one entry more than there are frames, which ScanFrameIndex compares with the
  // last frame's. That extra entry is no frame, so index == frameCount is refused.
  if (index >= tables->frameCount) return 0;
  const zelk::FrameSpan f = zelk::FrameAt(tables->index, index);
  *span = {f.offset, f.size, f.key};
  return 1;
}

extern "C" void ZelkInspectScaling(uint32_t mode, ZelkScaling* scaling) {
  // Only the low three bits select a mode: 9 gives the same entry as 1.
  const zelk::ScaleMode& s = zelk::kScaleModes[mode & 7];
  *scaling = {s.widthFactor, s.heightFactor, s.interlaced};
}

extern "C" void ZelkInspectPacket(const ZelkFileHeader* header, const void* packet, uint32_t size,
                                  ZelkPacketPart* audio, uint32_t audioRoom,
                                  ZelkPacketLayout* layout) {
  // The walk records into its own parts and copies out the ones the caller has room for.
  zelk::PacketPart parts[zelk::kMaxTracks];
  // Capped twice over, by the caller's array and by the local one, because this count is both the
  // span given to the walk and the limit of the copy. With audioRoom 0 `audio` is not touched.
  const uint32_t room = audioRoom < zelk::kMaxTracks ? audioRoom : zelk::kMaxTracks;
  const zelk::FramePacket f = zelk::LocateFramePacket(
      static_cast<const uint8_t*>(packet), size, header->trackCount,
      (header->flags & ZELK_MOVIE_ALPHA) != 0, header->version, std::span(parts, room));
  // Stops at the smaller count and leaves later entries of `audio` as they were. With room for 2
  // and 3 parts reported, two are copied while the layout still says 3.
  for (uint32_t t = 0; t < room && t < f.audioParts; ++t) audio[t] = Public(parts[t]);
  *layout = {f.audioParts,          f.audioOverrun,
             f.videoStart,          f.videoStart ? uint32_t(f.end - f.videoStart) : 0,
             Public(f.video.alpha), Public(f.video.luma),
             Public(f.video.chroma)};
}
