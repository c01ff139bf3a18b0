/*
 * Validates a movie and derives its figures. ReadMovieInfo checks the header, then the tables, and
 * stops at the first error; after that it walks the index for totals, and FindDamage walks it
 * again against the real file size. Errors are returned and end the run of checks, while damage
 * only collects in the problems list.
 */
#include "movieinfo.h"

#include <algorithm>

namespace zelkinfo {
namespace {

constexpr char kMsgOpenError[] = "Error opening file.";  // the library's open says the same

void FindDamage(MovieInfo* m) {
  const ZelkFileHeader& h = m->header;
  // The size field leaves out 8 bytes: a value of 992 means the movie ends at 1000.
  const uint64_t movieEnd = uint64_t(h.sizeField) + 8;
  if (m->fileSize < movieEnd) {
    m->problems.push_back("truncated: the file has " + std::to_string(m->fileSize) +
                          " bytes, the header gives the movie " + std::to_string(movieEnd));
  }
  // Each kind of damage is described for its first frame only. Three frames past the file end give
  // one detailed message and then "3 frames in all past the end of the file".
  uint32_t pastFile = 0, pastMovie = 0, oversized = 0;
  for (uint32_t i = 0; i < h.frameCount; ++i) {
    ZelkFrameSpan f;
    ZelkInspectFrame(&m->tables, i, &f);
    const uint64_t end = uint64_t(f.offset) + f.size;
    if (end > m->fileSize && pastFile++ == 0) {
      m->problems.push_back("frame " + std::to_string(i + 1) + " (offset " +
                            std::to_string(f.offset) + ", " + std::to_string(f.size) +
                            " bytes) runs past the end of the file");
    }
    if (end > movieEnd && pastMovie++ == 0) {
      m->problems.push_back("frame " + std::to_string(i + 1) +
                            " runs past the movie end that the header gives");
    }
    if (f.size > h.largestFrameSize && oversized++ == 0) {
      m->problems.push_back("frame " + std::to_string(i + 1) + " has " + std::to_string(f.size) +
                            " bytes, more than the header's largest frame size " +
                            std::to_string(h.largestFrameSize));
    }
  }
  for (auto [count, what] :
       {std::pair{pastFile, "past the end of the file"}, std::pair{pastMovie, "past the movie end"},
        std::pair{oversized, "larger than the largest frame size"}}) {
    if (count > 1) m->problems.push_back(std::to_string(count) + " frames in all " + what);
  }
}

}  // namespace

const char* ReadMovieInfo(MovieFile& file, const std::string& path, MovieInfo* info) {
  MovieInfo& m = *info;
  m.path = path;
  if (!file.Open(path)) return kMsgOpenError;
  m.fileSize = file.size();

  // The open's order: the header, then the track table and the index in one read.
  uint8_t header[ZELK_HEADER_BYTES];
  const size_t got = file.ReadAt(0, header, sizeof(header));
  // A short read is not an error by itself; the inspection gets the count actually read and judges
  // it.
  if (const char* error = ZelkInspectHeader(header, got, &m.header)) return error;
  // Must not be resized once the tables have been inspected, as they point into this storage.
  m.tableBytes.resize(ZelkInspectTableBytes(&m.header));
  const size_t tableGot = file.ReadAt(ZELK_HEADER_BYTES, m.tableBytes.data(), m.tableBytes.size());
  if (const char* error = ZelkInspectTables(&m.header, m.tableBytes.data(), tableGot, &m.tables)) {
    return error;
  }

  const ZelkFileHeader& h = m.header;
  m.wholeFps = m.tables.wholeFramesPerSecond;
  ZelkFileTrack track;
  for (uint32_t t = 0; ZelkInspectTrack(&m.tables, t, &track); ++t) m.tracks.push_back(track);
  for (uint32_t i = 0; i < h.frameCount; ++i) {
    ZelkFrameSpan f;
    ZelkInspectFrame(&m.tables, i, &f);
    m.keyFrames += f.key;
    // Strictly greater, so the earliest of several equally large packets is reported.
    if (f.size > m.largestPacket) {
      m.largestPacket = f.size;
      m.largestPacketFrame = i + 1;
    }
  }
  ZelkFrameSpan first, last;
  ZelkInspectFrame(&m.tables, 0, &first);
  ZelkInspectFrame(&m.tables, h.frameCount - 1, &last);
  // Includes gaps between packets: a first offset of 1000 and a last packet of 500 bytes at 9000
  // give 8500.
  m.frameBytes = uint64_t(last.offset) + last.size - first.offset;
  m.scaleMode = (h.flags & ZELK_MOVIE_SCALE_MASK) >> ZELK_MOVIE_SCALE_SHIFT;
  ZelkInspectScaling(m.scaleMode, &m.scaling);
  m.displayedWidth = h.width * m.scaling.widthFactor;
  m.displayedHeight = h.height * m.scaling.heightFactor;
  // 30000 over 1001 gives about 29.97, so 300 frames last 10.01 seconds.
  const double fps = double(h.frameRate) / h.frameRateDiv;
  m.seconds = h.frameCount / fps;
  // The peak run spans wholeFps frames, not exactly one second. At 29.97 fps with wholeFps 30, a
  // run of 300000 bytes becomes 299700 a second.
  m.peakBytesPerSecond = m.tables.peakSecondBytes * fps / m.wholeFps;
  m.averageBytesPerSecond = m.frameBytes / m.seconds;
  FindDamage(&m);
  return nullptr;
}

}  // namespace zelkinfo
