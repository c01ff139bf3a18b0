// A movie record with a change map set up by hand, as the decode leaves it after a frame.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "sdk/decode/convert/pixelformat.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk::testing {

struct Block {
  uint32_t col, row;
};

class DirtyMovie {
 public:
  // A decoded picture of fileWidth x fileHeight shown in scaling mode `mode`.
  DirtyMovie(uint32_t fileWidth, uint32_t fileHeight, uint32_t mode = 0)
      : record_(std::make_unique<ZelkMovie>()) {
    ZelkMovie& m = *record_;
    m.fileWidth = fileWidth;
    m.fileHeight = fileHeight;
    const bool wide = mode >= 3 && mode <= 5;
    const bool tall = mode == 1 || mode == 2 || mode == 4 || mode == 5;
    m.width = wide ? 2 * fileWidth : fileWidth;
    m.height = tall ? 2 * fileHeight : fileHeight;
    m.blockStride = ((fileWidth + 15) / 16 + 15) & ~15u;
    m.changeMapSize = m.blockStride * ((m.height + 15) / 16);
    map_.assign(m.changeMapSize + 16, 0);
    m.changeMapA = m.changeMapB = m.changeMapLast = map_.data();
    m.lastConvertFlags = mode << ConvertScaleShift;
    m.dirtyRectCount = -1;
  }

  ZelkMovie* record() { return record_.get(); }
  HZELK handle() { return reinterpret_cast<HZELK>(record_.get()); }

  void Mark(Block b) { map_[b.row * record_->blockStride + b.col] = 1; }
  void Mark(const std::vector<Block>& blocks) {
    for (const Block& b : blocks) Mark(b);
  }
  bool Marked(uint32_t col, uint32_t row) const {
    return map_[row * record_->blockStride + col] != 0;
  }
  // A new frame's map, as the decode hands it over.
  void NextFrame() {
    std::fill(map_.begin(), map_.end(), 0);
    record_->dirtyRectCount = -1;
  }

  std::vector<ZelkRect> Get(uint32_t bufferFlags = 0) {
    const int32_t count = ZelkGetDirtyRects(handle(), bufferFlags);
    const ZelkRect* rects = ZelkDirtyRects(handle());
    return std::vector<ZelkRect>(rects, rects + count);
  }

 private:
  std::unique_ptr<ZelkMovie> record_;
  std::vector<uint8_t> map_;
};

}  // namespace zelk::testing

inline bool operator==(const ZelkRect& a, const ZelkRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline std::ostream& operator<<(std::ostream& os, const ZelkRect& r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
