// ZelkGetDirtyRects: the parts of the shown frame that the player has to copy to the window.
#include "sdk/decode/convert/dirtyrects.h"

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/convert/pixelformat.h"
#include "sdk/decode/zelkmovie.h"

using namespace zelk;

namespace {

int32_t StoreWholePicture(ZelkMovie* m) {
  m->dirtyRects[0] = ZelkRect{0, 0, int32_t(m->width), int32_t(m->height)};
  m->dirtyRectCount = 1;
  return 1;
}

}  // namespace

extern "C" int32_t ZelkGetDirtyRects(HZELK movie, uint32_t bufferFlags) {
  ZelkMovie* m = reinterpret_cast<ZelkMovie*>(movie);
  if (!m || (bufferFlags & BufferDirect)) return 0;
  const bool neverSkip = ((bufferFlags | OpenFlags(m)) & ConvertNeverSkip) != 0;
  if (!neverSkip && m->lastLateTest == kLateSkipped) return 0;  // nothing was converted
  // A failed allocation leaves changeMapA null, so a later call tries again. A successful start
  // does not set changeMapLast, so while that is null the whole picture is reported.
  if (!m->changeMapA) StartChangeTracking(m);
  if (!m->changeMapLast) return StoreWholePicture(m);
  // -1 means the list has not been worked out yet; any other count, 0 included, is returned with
  // the rectangles already stored.
  if (m->dirtyRectCount != -1) return m->dirtyRectCount;
  ZelkRect found[kDirtyRectLimit];
  const int32_t count = CoverChanges(ChangeMapView{m->changeMapLast, m->blockStride}, m->fileWidth,
                                     m->fileHeight, (bufferFlags & BufferStretched) != 0, found);
  // The search ran in decoded pixels; the last conversion's mode decides whether they are doubled,
  // so x 16 becomes 32 when widths double.
  const uint32_t mode = (m->lastConvertFlags & ConvertScaleMask) >> ConvertScaleShift;
  PlaceRects(found, count, mode, m->width, m->height, m->dirtyRects);
  m->dirtyRectCount = count;
  return count;
}

extern "C" const ZelkRect* ZelkDirtyRects(HZELK movie) {
  return movie ? reinterpret_cast<ZelkMovie*>(movie)->dirtyRects : nullptr;
}
