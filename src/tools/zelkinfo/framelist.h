// Walks every frame of a validated movie for the --frames listing.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

#include "moviefile.h"
#include "movieinfo.h"
#include "zelk/zelk.h"

namespace zelkinfo {

struct FrameEntry {
  uint32_t number;  // from 1
  ZelkFrameSpan span;
  // False when the packet runs past the end of the file: it is reported, not read, and the
  // fields below are empty.
  bool inFile;
  std::span<const ZelkPacketPart> audio;  // the tracks whose length word lies in the packet
  uint32_t videoBytes;
  const char* damage;  // what is wrong with the packet's lengths, or null
};

// Calls `visit` once per frame in order; the entry's spans last until the next call. Damaged
// packets are added to the movie's problems.
void ForEachFrame(MovieFile& file, MovieInfo& movie,
                  const std::function<void(const FrameEntry&)>& visit);

}  // namespace zelkinfo
