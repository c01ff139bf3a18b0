// What zelkinfo finds out about a movie: the open's validation, the figures derived from the
// header and the index, and the damage that the open does not look for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "moviefile.h"
#include "zelk/zelk.h"

namespace zelkinfo {

struct MovieInfo {
  std::string path;
  uint64_t fileSize = 0;
  ZelkFileHeader header{};
  ZelkFileTables tables{};  // also the index's peak second and key-frame summary
  uint32_t wholeFps = 0;
  uint32_t keyFrames = 0;
  uint32_t largestPacket = 0;       // from the index
  uint32_t largestPacketFrame = 0;  // counted from 1
  uint64_t frameBytes = 0;          // first packet to the end of the last
  uint32_t scaleMode = 0;
  ZelkScaling scaling{};
  uint32_t displayedWidth = 0, displayedHeight = 0;
  double seconds = 0;
  double peakBytesPerSecond = 0;  // the peak run of whole frames per second, at the file's rate
  double averageBytesPerSecond = 0;
  std::vector<ZelkFileTrack> tracks;
  // Damage the open accepts but playback would meet: truncation, packets past the movie end,
  // packets larger than the header's largest frame size. Any of them makes zelkinfo exit 1.
  std::vector<std::string> problems;
  std::vector<uint8_t> tableBytes;  // storage that `tables` points into
};

// Null when the file opens as the library would open it, else the library's message.
const char* ReadMovieInfo(MovieFile& file, const std::string& path, MovieInfo* info);

}  // namespace zelkinfo
