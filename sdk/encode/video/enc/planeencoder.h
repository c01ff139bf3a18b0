// Coding one plane of one frame: the block decisions by rate-distortion cost, the plane's trees,
// and the encoder's own reconstruction of what the decoder will make of it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sdk/encode/video/enc/candidate.h"
#include "sdk/encode/video/enc/motionsearch.h"
#include "sdk/encode/video/enc/valuecosts.h"
#include "sdk/encode/video/enc/workerpool.h"
#include "sdk/encode/video/planewriter.h"

namespace zelk::enc {

struct PlaneSettings {
  double lambda = 16;
  uint32_t quantMin = 0, quantMax = 15;
  MotionSearch search = MotionSearch::kPattern;
  uint32_t runOrders = 16;  // how many of the sixteen run orders to try
  bool scaledAll = true;    // every scaled type; otherwise scaled fills and patterns only
  // A block type is tried only when the best choice so far costs more than that type's fewest
  // bits plus this margin: 0 looks at every type that could win, more trades size for speed.
  double marginBits = 0;
  uint32_t passes = 1;  // more: the plane is decided again with the value sizes it just chose
  bool predictorCandidates = false;  // motion candidates from the neighbours' offsets as well
};

// How many blocks of each type a plane used (scaled areas count once, by their sub-type, in
// `scaled`).
struct BlockTally {
  std::array<uint32_t, 10> plain{};
  std::array<uint32_t, 10> scaled{};
};

class PlaneEncoder {
 public:
  // Codes `source` (width and height multiples of 8). `previous` is the plane of the picture the
  // decoder holds, same geometry, or null for a key frame (only blocks that need no earlier
  // picture). The reconstruction goes to `recon` (same geometry as source); the bits to `out`.
  // With `workers`, bands of two block rows are decided on all of them at once; the result is
  // the same for any number.
  void Encode(const PlaneView& source, const PlaneView* previous, uint8_t* recon,
              const PlaneSettings& settings, bool oldLayout, VideoBitWriter& out, BlockTally* tally,
              WorkerPool* workers = nullptr);

 private:
  // What each worker tries candidates in.
  struct Scratch {
    Candidate* trial = nullptr;
    Candidate run;
  };
  struct Job;
  void DecideBands(Job& job, Scratch& scratch);
  void ChooseBlock(const PlaneView& source, const PlaneView* previous, uint32_t x, uint32_t y,
                   const PlaneSettings& s, Scratch& scratch, Candidate*& chosen);
  // True when a scaled candidate beats the four blocks of the 16x16 area; it is then `chosen`.
  bool TryScaled(const PlaneView& source, uint32_t x, uint32_t y, const PlaneSettings& s,
                 Scratch& scratch, Candidate*& chosen, double blocksCost);
  // The old layout's colour coding has no code for the byte 0: colours are taken from 1 up.
  void LiftZeros(uint8_t block[64]) const;
  // The candidate's cost with this plane's learnt value sizes.
  void Rescore(Candidate& c, double lambda) const {
    c.cost = c.distortion + lambda * costs_.CandidateBits(c);
  }
  // Keeps the scratch's trial when it is cheaper than `chosen` (by swapping the two).
  void Keep(Scratch& scratch, Candidate*& chosen, double lambda) const {
    Rescore(*scratch.trial, lambda);
    if (scratch.trial->cost < chosen->cost) std::swap(chosen, scratch.trial);
  }

  std::vector<Candidate> pool_;     // one per block, then one trial per worker
  std::vector<Candidate*> chosen_;  // by block, row by row
  std::vector<uint8_t> isScaled_;   // by block: the top left block of a scaled area
  std::vector<std::unique_ptr<Scratch>> scratch_;
  std::vector<MotionVector> frameVectors_, lastFrameVectors_;  // this frame's and the last's
  std::unique_ptr<PlaneWriter> writer_;
  uint32_t writerWidth_ = 0;
  bool writerOldLayout_ = false;
  VideoBitWriter treeScratch_;
  ValueCosts costs_;
};

}  // namespace zelk::enc
