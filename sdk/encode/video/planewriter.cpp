/*
 * Collects a plane row by row and turns it into bits only in Write. NextRow must come before the
 * first Value or Bits of a row, since both address the latest row. Finish, FinishInto and
 * CountSymbols all run the same Write over unchanged rows, so a plane can be counted, given better
 * trees and then written for good.
 */
#include "sdk/encode/video/planewriter.h"

namespace zelk::enc {

namespace {

TreeCode WriteTree(VideoBitWriter& w, const TreeSpec& s) {
  switch (s.form) {
    case TreeSpec::kListed:
      return WriteListedTree(w, s.table, s.listed);
    case TreeSpec::kMerged:
      return WriteMergedTree(w, s.table, s.order);
    default:
      return WriteIdentityTree(w);
  }
}

}  // namespace

PlaneWriter::PlaneWriter(uint32_t width, bool oldLayout) : width_(width), oldLayout_(oldLayout) {}

void PlaneWriter::NextRow() {
  // After Reset the old rows are still there and are reused; they are cleared here, not in Reset,
  // so their vectors keep their capacity.
  if (rowCount_ == rows_.size()) rows_.emplace_back();
  Row& row = rows_[rowCount_++];
  for (std::vector<int>& v : row.values) v.clear();
  row.bits.Clear();
}

VideoBitWriter PlaneWriter::Finish() const {
  VideoBitWriter w;
  Write(w, nullptr);
  return w;
}

void PlaneWriter::FinishInto(VideoBitWriter& w) const {
  w.Clear();
  Write(w, nullptr);
}

SymbolCounts PlaneWriter::CountSymbols(VideoBitWriter& scratch) const {
  SymbolCounts counts;
  scratch.Clear();
  Write(scratch, &counts);
  return counts;
}

void PlaneWriter::Write(VideoBitWriter& w, SymbolCounts* counts) const {
  PlaneTrees trees;
  // The trees go out in a fixed order that the reader shares: the sixteen colour context trees
  // come just before the colour tree.
  trees.bundles[kBundleBlockTypes] = WriteTree(w, specs_[kBundleBlockTypes]);
  trees.bundles[kBundleSubBlockTypes] = WriteTree(w, specs_[kBundleSubBlockTypes]);
  for (uint32_t h = 0; h < 16; ++h) trees.colourContext[h] = WriteTree(w, contextSpecs_[h]);
  for (uint32_t b :
       {kBundleColours, kBundlePatterns, kBundleXOffsets, kBundleYOffsets, kBundleRuns})
    trees.bundles[b] = WriteTree(w, specs_[b]);
  // With the counters attached, each value coded through a tree is tallied by TreeCode::Write as a
  // side effect.
  if (counts) {
    for (uint32_t b = 0; b < kBundleCount; ++b) trees.bundles[b].counts = counts->bundles[b];
    for (uint32_t h = 0; h < 16; ++h) trees.colourContext[h].counts = counts->colourContext[h];
  }

  // The last row covered by each bundle's current chunk; -1 before the first.
  long covered[kBundleCount];
  bool ended[kBundleCount] = {};
  for (long& c : covered) c = -1;
  const long rowCount = static_cast<long>(rowCount_);
  for (long row = 0; row < rowCount; ++row) {
    for (uint32_t b = 0; b < kBundleCount; ++b) {
      if (ended[b] || covered[b] >= row) continue;
      static const std::vector<int> kNone;
      // Looks ahead to the next row that uses the bundle. With values in rows 0 and 3 only, row 0
      // gets its own chunk, row 1 gets the chunk with row 3's values, and row 4, if there is one,
      // gets the empty chunk.
      long last = row;
      while (last < rowCount && rows_[last].values[b].empty()) ++last;
      const std::vector<int>& chunk = last < rowCount ? rows_[last].values[b] : kNone;
      WriteBundleChunk(w, b, width_, trees, chunk, oldLayout_);
      // An empty chunk tells the reader that the bundle is finished, so nothing more may be
      // written for it.
      ended[b] = chunk.empty();
      covered[b] = last;
    }
    // The row's direct bits follow its chunks, because the reader refills its bundles at the row
    // start.
    w.Append(rows_[row].bits);
  }
}

}  // namespace zelk::enc
