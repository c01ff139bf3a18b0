// The movie's sound as WAV files: one chosen track (--wav) or every track (--wav-dir), decoded
// through the library's null sound back end and written as 16-bit PCM at the track's stored
// rate and channel count.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "zelk/zelk.h"

namespace zelkdec {

class WavTracks {
 public:
  ~WavTracks();
  // Before the movie opens: installs the null back end and asks for the tracks to write (it
  // reads the track ids from a first open of the file). Returns the open flags to add, or
  // false with a message in *error.
  bool Request(const Options& options, uint32_t* openFlags, std::string* error);
  // After the open: one file per playing track. False with a message in *error.
  bool Open(HZELK movie, std::string* error);
  // After each frame's decode: moves the sound in the rings into the files.
  void Drain(HZELK movie);
  // Completes the headers and closes the files. False with a message when a write failed.
  bool Close(std::string* error);

 private:
  struct Track {
    std::string path;
    FILE* file = nullptr;
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint64_t dataBytes = 0;
    uint8_t carry[4] = {};  // the start of a sample frame that the next drain completes
    uint32_t carryBytes = 0;
    bool failed = false;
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
