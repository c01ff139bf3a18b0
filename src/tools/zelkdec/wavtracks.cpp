/*
 * Writes a movie's sound tracks as WAV files. Request comes before the movie is opened: it picks
 * the track ids, passes them to the library and returns the open flag they need. Open then creates
 * one file per playing track, Drain passes sound through Sink to Append, and Close completes the
 * headers. The position in tracks_ is the library's playing index, which ties these steps
 * together.
 */
#include "wavtracks.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "outputsafety.h"
#include "sdk/encode/media/wavwriter.h"

namespace zelkdec {
namespace {

constexpr uint32_t kBytesPerSample = 2;
constexpr size_t kMaxTrackRequest = 32;  // ZelkSetSoundTracks takes at most 32 ids  // the rings
                                         // hold 16-bit PCM whatever the track stores

// False with the library's message when the file does not open.
bool FileTrackIds(const std::string& input, std::vector<uint32_t>* out, std::string* error) {
  std::vector<uint32_t>& ids = *out;
  // Opened just to list the ids and closed again, because the choice of tracks has to be made
  // before the real open.
  HZELK movie = ZelkOpenMovie(input.c_str(), 0);
  if (!movie) {
    *error = ZelkGetError();
    return false;
  }
  ZelkTrackInfo info;
  for (uint32_t t = 0; ZelkGetTrackInfo(movie, t, &info); ++t) ids.push_back(info.id);
  ZelkCloseMovie(movie);
  return true;
}

zelk::enc::WavFormat FormatOf(uint32_t rate, uint16_t channels) {
  zelk::enc::WavFormat f;
  f.sampleRate = rate;
  f.channels = channels;
  f.bitsPerSample = 16;
  return f;
}

}  // namespace

// Without a sound option this succeeds with no flags, and wanted_ then makes Open return at once,
// too. Otherwise path_ holds a directory for --wav-dir and a file name for --wav.
bool WavTracks::Request(const Options& o, const std::string& input, uint32_t* openFlags,
                        std::string* error) {
  *openFlags = 0;
  everyTrack_ = !o.wavDir.empty();
  wanted_ = everyTrack_ || !o.wavPath.empty();
  if (!wanted_) return true;
  path_ = everyTrack_ ? o.wavDir : o.wavPath;
  if (!ZelkUseNullSound()) {
    *error = "cannot install the null sound back end";
    return false;
  }
  std::vector<uint32_t> fileIds;
  if (!FileTrackIds(input, &fileIds, error)) return false;
  if (everyTrack_) {
    std::error_code made;
    std::filesystem::create_directories(path_, made);
    if (made) {
      *error = path_ + ": " + made.message();
      return false;
    }
    for (const uint32_t id : fileIds) {
      // Only the first track of an id can be asked for.
      if (std::find(ids_.begin(), ids_.end(), id) == ids_.end() && ids_.size() < kMaxTrackRequest)
        ids_.push_back(id);
    }
  } else if (o.hasTrack) {
    if (std::find(fileIds.begin(), fileIds.end(), o.track) == fileIds.end()) {
      *error = "the movie has no track " + std::to_string(o.track) + "; its tracks are";
      // Lists the ids in the message, as in "the movie has no track 7; its tracks are 1, 2".
      for (size_t k = 0; k < fileIds.size(); ++k)
        *error += (k ? ", " : " ") + std::to_string(fileIds[k]);
      if (fileIds.empty()) *error = "the movie has no sound track";
      return false;
    }
    ids_.push_back(o.track);
  } else if (!fileIds.empty()) {
    ids_.push_back(fileIds[0]);
  } else {
    *error = "the movie has no sound track";
    return false;
  }
  // The selection is set apart from the open call; ZELK_OPEN_TRACKS in the flags is what goes with
  // it.
  ZelkSetSoundTracks(uint32_t(ids_.size()), ids_.data());
  *openFlags = ZELK_OPEN_TRACKS;
  return true;
}

bool WavTracks::Open(HZELK movie, std::string* error) {
  if (!wanted_) return true;
  std::vector<uint32_t> playingIds;
  ZelkTrackInfo info;
  // Appends in playing order without gaps, since Sink uses the library's track number as an index
  // into tracks_.
  for (uint32_t k = 0; ZelkGetPlayingTrackInfo(movie, k, &info); ++k) {
    const uint32_t id = info.id;
    playingIds.push_back(id);
    Track t;
    const std::string path = everyTrack_ ? path_ + "/track" + std::to_string(id) + ".wav" : path_;
    t.rate = info.rate;
    t.channels = uint16_t(info.channels);
    if (t.rate == 0) {
      *error = "track " + std::to_string(id) + " has no sample rate";
      return false;
    }
    // OutFile cannot be copied or moved, so it lives on the heap to let Track move into the
    // vector.
    t.file = std::make_unique<OutFile>();
    if (!t.file->Open(path, error)) return false;
    // A header for no sound yet; Close writes it again with the real length. Where it cannot,
    // the sizes say "unknown length" as streamed WAV does: all ones, the most there can be.
    t.streamed = zelktool::ResolveOutput(path).kind != zelktool::OutputTarget::kRegular;
    auto header = zelk::enc::WavHeader(FormatOf(t.rate, t.channels), 0);
    if (t.streamed) {
      // In the plain 44-byte WAV header, the RIFF size is at offset 4 and the data size at 40.
      for (const size_t at : {size_t(4), size_t(40)}) std::memset(header.data() + at, 0xFF, 4);
    }
    t.file->Write(header.data(), header.size());
    tracks_.push_back(std::move(t));
  }
  // Compares what was asked for with what plays. A missing track is an error when it is the one
  // wanted, but just a note when all are written.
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

// A plain function for the library's callback; the object comes back through context. Numbers
// beyond tracks_ are ignored.
void WavTracks::Sink(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes) {
  auto* self = static_cast<WavTracks*>(context);
  if (track < self->tracks_.size()) self->Append(self->tracks_[track], pcm, bytes);
}

// Writes whole sample frames only; the start of a split one waits in the carry.
void WavTracks::Append(Track& t, const uint8_t* pcm, uint32_t bytes) {
  const uint32_t frameBytes = kBytesPerSample * t.channels;
  // Completes a split frame first. In stereo a frame is 4 bytes: with 3 carried and 10 arriving, 1
  // is taken and the frame written; of the 9 left, 8 are written below and 1 is carried.
  if (t.carryBytes) {
    const uint32_t take = std::min(frameBytes - t.carryBytes, bytes);
    std::memcpy(t.carry + t.carryBytes, pcm, take);
    t.carryBytes += take;
    pcm += take;
    bytes -= take;
    // The input ran out before the frame was full, so the carry waits for the next call.
    if (t.carryBytes < frameBytes) return;
    t.file->Write(t.carry, frameBytes);
    t.dataBytes += frameBytes;
    t.carryBytes = 0;
  }
  const uint32_t whole = bytes - bytes % frameBytes;
  t.file->Write(pcm, whole);
  t.dataBytes += whole;
  t.carryBytes = bytes - whole;
  std::memcpy(t.carry, pcm + whole, t.carryBytes);
}

bool WavTracks::failed() const {
  for (const Track& t : tracks_)
    if (t.file->failed()) return true;
  return false;
}

// A partial frame still in the carry is not written, so the length in the header counts whole
// frames.
bool WavTracks::Close(std::vector<std::string>* messages) {
  bool ok = true;
  for (Track& t : tracks_) {
    const zelk::enc::WavFormat format = FormatOf(t.rate, t.channels);
    // For example, 176400 bytes of stereo are 176400 / 4 = 44100 frames.
    const uint64_t frames = t.dataBytes / (kBytesPerSample * t.channels);
    if (t.streamed) {
      // Nothing to rewrite: the reader goes by the end of the stream.
    } else if (!zelk::enc::WavFits(format, frames)) {
      messages->push_back(t.file->path() + ": the sound is too long for a WAV file");
      ok = false;
    } else {
      const auto header = zelk::enc::WavHeader(format, frames);
      // Replaces the zero-length header from Open, which has the same format; this must come
      // before the file is closed.
      t.file->WriteAt0(header.data(), header.size());
    }
    std::string message;
    if (!t.file->Close(&message)) {
      messages->push_back(message);
      ok = false;
    }
  }
  return ok;
}

}  // namespace zelkdec
