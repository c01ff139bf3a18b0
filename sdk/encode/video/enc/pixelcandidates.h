// Candidates for the block types drawn from the stream alone: fill, two-colour pattern, runs
// along one of the sixteen orders, and raw pixels. `block` is the 8x8 source (8 bytes a row); for
// the scaled forms it is the 16x16 area averaged down, and `source` is the area itself, against
// which the candidate is scored.
#pragma once
#include <cstdint>

#include "sdk/encode/video/enc/candidate.h"

namespace zelk::enc {

struct PixelSource {
  const uint8_t* block;   // 64 pixels, 8 a row
  const uint8_t* source;  // what the candidate is measured against
  uint32_t pitch;         // of source
  bool scaled;
  double lambda;
};

void MakeFillCandidate(const PixelSource& src, Candidate& out);
// False when the block has a single colour (a fill says it for less).
bool MakePatternCandidate(const PixelSource& src, Candidate& out);
void MakeRawCandidate(const PixelSource& src, Candidate& out);
// The cheapest runs over the first `orders` of the sixteen orders (ordered by how often each
// pays on typical pictures); false when every order needs more runs than a row's bundle holds.
// `trial` is scratch space.
bool MakeRunCandidate(const PixelSource& src, uint32_t orders, Candidate& trial, Candidate& out);

}  // namespace zelk::enc
