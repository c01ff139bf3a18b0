// Splitting the bounding box of a frame's changes into at most eight rectangles, and putting
// them into displayed order and coordinates.
#include <algorithm>

#include "sdk/decode/convert/dirtyrects.h"
#include "sdk/decode/zelkformat.h"

namespace zelk {
namespace {

int32_t RoundUpToBlock(uint32_t extent) {
  return int32_t((extent + kBlockSize - 1) & ~uint32_t(kBlockSize - 1));
}

// A rectangle of the cover with its best split, ready to be taken.
struct CoverEntry {
  ZelkRect rect;
  ZelkRect first, second;
  int64_t saving;
};

void Evaluate(CoverEntry& e, ChangeMapView map) {
  e.saving = TrySplit(e.rect, &e.first, &e.second, map);
}

// The lowest index among those with the largest positive saving, or -1.
int32_t BestSplit(const CoverEntry* entries, int32_t count) {
  int32_t best = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].saving > 0 && (best < 0 || entries[i].saving > entries[best].saving)) best = i;
  }
  return best;
}

int64_t OrderKey(const ZelkRect& r) {
  return int64_t(r.y) * 65536 + r.x;
}

// Ends the extent at the limit; a rectangle wholly beyond it (a conversion scaled by more than
// the movie's own mode) keeps no extent rather than a negative one.
int32_t Clip(int32_t start, int32_t extent, uint32_t limit) {
  if (int64_t(start) + extent <= int64_t(limit)) return extent;
  return int32_t(std::max<int64_t>(int64_t(limit) - start, 0));
}

ZelkRect ToDisplay(ZelkRect r, uint32_t mode, uint32_t displayWidth, uint32_t displayHeight) {
  if (ScaleDoublesWidth(mode)) {
    r.x *= 2;
    r.width *= 2;
  }
  if (ScaleDoublesHeight(mode)) {
    r.y *= 2;
    r.height *= 2;
  }
  r.width = Clip(r.x, r.width, displayWidth);
  r.height = Clip(r.y, r.height, displayHeight);
  return r;
}

}  // namespace

int32_t CoverChanges(ChangeMapView map, uint32_t width, uint32_t height, bool single,
                     ZelkRect* rects) {
  CoverEntry entries[kDirtyRectLimit];
  const ZelkRect whole{0, 0, RoundUpToBlock(width), RoundUpToBlock(height)};
  int32_t count = ShrinkToChanges(whole, &entries[0].rect, map);
  if (count && !single) {
    Evaluate(entries[0], map);
    for (int32_t i = BestSplit(entries, count); i >= 0; i = BestSplit(entries, count)) {
      CoverEntry& split = entries[i];
      CoverEntry& added = entries[count++];
      added.rect = split.second;
      split.rect = split.first;
      if (count == kDirtyRectLimit) break;
      Evaluate(split, map);
      Evaluate(added, map);
    }
  }
  for (int32_t i = 0; i < count; ++i) rects[i] = entries[i].rect;
  return count;
}

void PlaceRects(const ZelkRect* rects, int32_t count, uint32_t scalingMode, uint32_t displayWidth,
                uint32_t displayHeight, ZelkRect* out) {
  bool placed[kDirtyRectLimit] = {};
  for (int32_t n = 0; n < count; ++n) {
    int32_t next = -1;
    for (int32_t i = 0; i < count; ++i) {
      if (!placed[i] && (next < 0 || OrderKey(rects[i]) < OrderKey(rects[next]))) next = i;
    }
    placed[next] = true;
    out[n] = ToDisplay(rects[next], scalingMode, displayWidth, displayHeight);
  }
}

}  // namespace zelk
