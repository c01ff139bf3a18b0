// Writing the bitstream of one plane: its trees, then row by row the bundle chunks the row needs
// followed by the bits the row's blocks read directly.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sdk/decode/video/framebuffers.h"
#include "sdk/encode/bitwriter.h"
#include "sdk/encode/video/blocksink.h"
#include "sdk/encode/video/bundlewriter.h"

namespace zelk::enc {

// How one tree is transmitted.
struct TreeSpec {
  enum Form { kIdentity, kListed, kMerged };
  Form form = kIdentity;
  uint32_t table = 0;
  std::vector<uint8_t> listed;      // kListed
  std::array<uint8_t, 16> order{};  // kMerged
};

// How often each tree of a plane codes each of its sixteen values.
struct SymbolCounts {
  uint32_t bundles[kBundleCount][16] = {};
  uint32_t colourContext[16][16] = {};
};

class PlaneWriter final : public BlockSink {
 public:
  // width: the plane's width in pixels. oldLayout codes colours as sign and magnitude.
  explicit PlaneWriter(uint32_t width, bool oldLayout = false);

  void SetTree(uint32_t bundle, const TreeSpec& layout) { specs_[bundle] = layout; }
  void SetColourContextTree(uint32_t high, const TreeSpec& layout) { contextSpecs_[high] = layout; }
  const TreeSpec& Tree(uint32_t bundle) const { return specs_[bundle]; }
  const TreeSpec& ColourContextTree(uint32_t high) const { return contextSpecs_[high]; }

  // Starts the next row of blocks (the first call starts row 0).
  void NextRow();
  // Forgets the rows written, keeping their storage for the next plane.
  void Reset() { rowCount_ = 0; }
  // A value of a bundle for the current row, in the order the row's blocks take them.
  void Value(uint32_t bundle, int v) override { rows_[rowCount_ - 1].values[bundle].push_back(v); }
  // Bits the current row's blocks read directly, in order.
  VideoBitWriter& Bits() override { return rows_[rowCount_ - 1].bits; }

  // The whole plane. A bundle's chunk is read when the bundle has run dry at a row start; it
  // carries the values of that row and of any following rows up to the first one that uses the
  // bundle, so rows that take nothing from a bundle need no chunk of their own. A bundle that no
  // later row uses gets the count 0.
  VideoBitWriter Finish() const;
  // The same into `w`, which is emptied first.
  void FinishInto(VideoBitWriter& w) const;
  // The symbols the trees code in Finish (whatever the trees are), to choose the trees by.
  // `scratch` takes the bits meanwhile.
  SymbolCounts CountSymbols(VideoBitWriter& scratch) const;

 private:
  void Write(VideoBitWriter& w, SymbolCounts* counts) const;

  struct Row {
    std::vector<int> values[kBundleCount];
    VideoBitWriter bits;
  };
  uint32_t width_;
  bool oldLayout_;
  TreeSpec specs_[kBundleCount];
  TreeSpec contextSpecs_[16];
  std::vector<Row> rows_;  // the first rowCount_ are in use
  size_t rowCount_ = 0;
};

}  // namespace zelk::enc
