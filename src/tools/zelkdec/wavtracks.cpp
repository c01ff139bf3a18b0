#include "wavtracks.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "sdk/encode/media/wavwriter.h"

namespace zelkdec {
namespace {

constexpr uint32_t kBytesPerSample = 2;
constexpr size_t kMaxTrackRequest = 32;  // ZelkSetSoundTracks takes at most 32 ids  // the rings
                                         // hold 16-bit PCM whatever the track stores

std::vector<uint32_t> FileTrackIds(const std::string& input) {
  std::vector<uint32_t> ids;
  HZELK movie = ZelkOpenMovie(input.c_str(), 0);
  if (!movie) return ids;
  ZelkTrackInfo info;
  for (uint32_t t = 0; ZelkGetTrackInfo(movie, t, &info); ++t) ids.push_back(info.id);
  ZelkCloseMovie(movie);
  return ids;
}

zelk::enc::WavFormat FormatOf(uint32_t rate, uint16_t channels) {
  zelk::enc::WavFormat f;
  f.sampleRate = rate;
  f.channels = channels;
  f.bitsPerSample = 16;
  return f;
}

}  // namespace

WavTracks::~WavTracks() {
  for (Track& t : tracks_)
    if (t.file) std::fclose(t.file);
}

bool WavTracks::Request(const Options& o, uint32_t* openFlags, std::string* error) {
  *openFlags = 0;
  everyTrack_ = !o.wavDir.empty();
  wanted_ = everyTrack_ || !o.wavPath.empty();
  if (!wanted_) return true;
  path_ = everyTrack_ ? o.wavDir : o.wavPath;
  if (!ZelkUseNullSound()) {
    *error = "cannot install the null sound back end";
    return false;
  }
  // A file that does not open is reported by the real open.
  const std::vector<uint32_t> fileIds = FileTrackIds(o.input);
  if (everyTrack_) {
    for (const uint32_t id : fileIds) {
      // Only the first track of an id can be asked for.
      if (std::find(ids_.begin(), ids_.end(), id) == ids_.end() && ids_.size() < kMaxTrackRequest)
        ids_.push_back(id);
    }
  } else if (o.hasTrack) {
    if (std::find(fileIds.begin(), fileIds.end(), o.track) == fileIds.end()) {
      *error = "the movie has no track " + std::to_string(o.track);
      return false;
    }
    ids_.push_back(o.track);
  } else if (!fileIds.empty()) {
    ids_.push_back(fileIds[0]);
  } else {
    *error = "the movie has no sound track";
    return false;
  }
  ZelkSetSoundTracks(uint32_t(ids_.size()), ids_.data());
  *openFlags = ZELK_OPEN_TRACKS;
  return true;
}

bool WavTracks::Open(HZELK movie, std::string* error) {
  if (!wanted_) return true;
  std::vector<uint32_t> playingIds;
  ZelkTrackInfo info;
  for (uint32_t k = 0; ZelkGetPlayingTrackInfo(movie, k, &info); ++k) {
    const uint32_t id = info.id;
    playingIds.push_back(id);
    Track t;
    t.path = everyTrack_ ? path_ + "/track" + std::to_string(id) + ".wav" : path_;
    t.rate = info.rate;
    t.channels = uint16_t(info.channels);
    if (t.rate == 0) {
      *error = "track " + std::to_string(id) + " has no sample rate";
      return false;
    }
    t.file = std::fopen(t.path.c_str(), "wb");
    if (!t.file) {
      *error = "cannot write " + t.path;
      return false;
    }
    // The header is written again with the real length at the end.
    const uint8_t blank[zelk::enc::kWavHeaderBytes] = {};
    t.failed = std::fwrite(blank, 1, sizeof blank, t.file) != sizeof blank;
    tracks_.push_back(std::move(t));
  }
  for (const uint32_t id : ids_) {
    if (std::find(playingIds.begin(), playingIds.end(), id) != playingIds.end()) continue;
    if (!everyTrack_) {
      *error = "track " + std::to_string(id) + " cannot be decoded";
      return false;
    }
    std::fprintf(stderr, "zelkdec: track %u cannot be decoded; no file written\n", id);
  }
  return true;
}

void WavTracks::Drain(HZELK movie) {
  if (!tracks_.empty()) ZelkDrainSound(movie, Sink, this);
}

void WavTracks::Sink(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes) {
  auto* self = static_cast<WavTracks*>(context);
  if (track < self->tracks_.size()) self->Append(self->tracks_[track], pcm, bytes);
}

// Writes whole sample frames only; the start of a split one waits in the carry.
void WavTracks::Append(Track& t, const uint8_t* pcm, uint32_t bytes) {
  const uint32_t frameBytes = kBytesPerSample * t.channels;
  if (t.carryBytes) {
    const uint32_t take = std::min(frameBytes - t.carryBytes, bytes);
    std::memcpy(t.carry + t.carryBytes, pcm, take);
    t.carryBytes += take;
    pcm += take;
    bytes -= take;
    if (t.carryBytes < frameBytes) return;
    t.failed |= std::fwrite(t.carry, 1, frameBytes, t.file) != frameBytes;
    t.dataBytes += frameBytes;
    t.carryBytes = 0;
  }
  const uint32_t whole = bytes - bytes % frameBytes;
  t.failed |= std::fwrite(pcm, 1, whole, t.file) != whole;
  t.dataBytes += whole;
  t.carryBytes = bytes - whole;
  std::memcpy(t.carry, pcm + whole, t.carryBytes);
}

bool WavTracks::Close(std::string* error) {
  bool ok = true;
  for (Track& t : tracks_) {
    const zelk::enc::WavFormat format = FormatOf(t.rate, t.channels);
    const uint64_t frames = t.dataBytes / (kBytesPerSample * t.channels);
    if (!zelk::enc::WavFits(format, frames)) {
      if (ok) *error = t.path + ": the sound is too long for a WAV file";
      ok = false;
    } else {
      try {
        const auto header = zelk::enc::WavHeader(format, frames);
        t.failed |= std::fseek(t.file, 0, SEEK_SET) != 0 ||
                    std::fwrite(header.data(), 1, header.size(), t.file) != header.size();
      } catch (const std::exception&) {
        t.failed = true;
      }
    }
    t.failed |= std::fclose(t.file) != 0;
    t.file = nullptr;
    if (t.failed && ok) {
      *error = "cannot write " + t.path;
      ok = false;
    }
  }
  return ok;
}

}  // namespace zelkdec
