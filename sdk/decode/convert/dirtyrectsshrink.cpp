// Bounding boxes of changed blocks and the split of one rectangle into two.
#include "sdk/decode/convert/dirtyrects.h"

namespace zelk {
namespace {

struct BlockSpan {
  int32_t col0, cols, row0, rows;
};

bool RowHasChange(ChangeMapView m, int32_t row, int32_t col0, int32_t cols) {
  const uint8_t* p = m.map + size_t(row) * m.stride + size_t(col0);
  for (int32_t c = 0; c < cols; ++c) {
    if (p[c]) return true;
  }
  return false;
}

bool ColumnHasChange(ChangeMapView m, int32_t col, int32_t row0, int32_t rows) {
  const uint8_t* p = m.map + size_t(row0) * m.stride + size_t(col);
  for (int32_t r = 0; r < rows; ++r, p += m.stride) {
    if (*p) return true;
  }
  return false;
}

int64_t Area(const ZelkRect& r) {
  return int64_t(r.width) * r.height;
}

// Offset of the split line: half the extent rounded to the nearest block, never zero.
int32_t SplitAt(int32_t extent) {
  // A 48-pixel extent gives 24 + 15 = 39, masked to 32, which leaves 16 for the second part. From
  // 32 pixels up, both parts keep at least one block.
  return (extent / 2 + 15) & ~(kBlockSize - 1);
}

}  // namespace

int ShrinkToChanges(const ZelkRect& in, ZelkRect* out, ChangeMapView map) {
  const BlockSpan s{in.x / kBlockSize, in.width / kBlockSize, in.y / kBlockSize,
                    in.height / kBlockSize};
  int32_t first = 0;
  while (first < s.rows && !RowHasChange(map, s.row0 + first, s.col0, s.cols)) ++first;
  if (first == s.rows) return 0;
  // A marked row is known to exist, so this search and the column searches below stop on a change
  // without a bounds check.
  int32_t last = s.rows - 1;
  while (!RowHasChange(map, s.row0 + last, s.col0, s.cols)) --last;
  const int32_t rows = last - first + 1;
  int32_t left = 0;
  while (!ColumnHasChange(map, s.col0 + left, s.row0 + first, rows)) ++left;
  int32_t right = s.cols - 1;
  while (!ColumnHasChange(map, s.col0 + right, s.row0 + first, rows)) --right;
  *out = ZelkRect{kBlockSize * (s.col0 + left), kBlockSize * (s.row0 + first),
                  kBlockSize * (right - left + 1), kBlockSize * rows};
  return 1;
}

// Tries a left/right and a top/bottom cut, shrinks both parts and keeps the cut that removes more
// area. r must already be shrunk: its edge rows and columns then hold a change, so each part
// contains one and every ShrinkToChanges call here overwrites a or b.
int64_t TrySplit(const ZelkRect& r, ZelkRect* first, ZelkRect* second, ChangeMapView map) {
  int64_t saving = 0;
  ZelkRect a{}, b{};
  if (r.width >= 2 * kBlockSize) {
    const int32_t half = SplitAt(r.width);
    ShrinkToChanges(ZelkRect{r.x, r.y, half, r.height}, &a, map);
    ShrinkToChanges(ZelkRect{r.x + half, r.y, r.width - half, r.height}, &b, map);
    *first = a;
    *second = b;
    saving = Area(r) - Area(a) - Area(b);
  }
  if (r.height >= 2 * kBlockSize) {
    const int32_t half = SplitAt(r.height);
    ShrinkToChanges(ZelkRect{r.x, r.y, r.width, half}, &a, map);
    ShrinkToChanges(ZelkRect{r.x, r.y + half, r.width, r.height - half}, &b, map);
    const int64_t s2 = Area(r) - Area(a) - Area(b);
    // A tie keeps the left/right cut. With only two diagonally opposite corner blocks marked in a
    // 64 x 64 area, both cuts save 4096 - 2 * 256 = 3584.
    if (s2 > saving) {
      *first = a;
      *second = b;
      saving = s2;
    }
  }
  return saving;
}

}  // namespace zelk
