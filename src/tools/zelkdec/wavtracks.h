// The movie's sound as WAV files: one chosen track (--wav) or every track (--wav-dir), decoded
// through the library's null sound back end and written as 16-bit PCM at the track's stored
// rate and channel count.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "outfile.h"
#include "zelk/zelk.h"

namespace zelkdec {

class WavTracks {
 public:
  // Before the movie opens: installs the null back end and asks for the tracks to write (it
  // reads the track ids from a first open of `input`, the file to decode). Returns the open
  // flags to add, or false with a message in *error (the library's own when the file does not
  // open).
  bool Request(const Options& options, const std::string& input, uint32_t* openFlags,
               std::string* error);
  // After the open: one file per playing track. False with a message in *error.
  bool Open(HZELK movie, std::string* error);
  // After each frame's decode: moves the sound in the rings into the files.
  void Drain(HZELK movie);
  // True once a write failed: the run stops.
  bool failed() const;
  // Completes the headers for the sound written so far and closes the files. False with one
  // message per file that could not be written (it is removed).
  bool Close(std::vector<std::string>* messages);

 private:
  struct Track {
    std::unique_ptr<OutFile> file;
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint64_t dataBytes = 0;
    uint8_t carry[4] = {};  // the start of a sample frame that the next drain completes
    uint32_t carryBytes = 0;
    bool streamed = false;  // standard output, a pipe or a device: the header cannot be rewritten
  };
  static void Sink(void* context, uint32_t track, const uint8_t* pcm, uint32_t bytes);
  void Append(Track& t, const uint8_t* pcm, uint32_t bytes);

  bool wanted_ = false;
  bool everyTrack_ = false;
  std::string path_;  // the file, or with every track the folder
  std::vector<uint32_t> ids_;
  std::vector<Track> tracks_;  // in playing order
};

}  // namespace zelkdec
