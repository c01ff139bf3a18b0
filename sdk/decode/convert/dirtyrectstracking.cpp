// Starting the decoder's change tracking for a movie.
#include "platform/nuvmem.h"
#include "sdk/decode/convert/dirtyrects.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {

bool StartChangeTracking(ZelkMovie* m) {
  // No map exists for the frames decoded so far: everything counts as changed.
  m->changedPercent = 100;
  m->lastChangedPercent = 100;
  const uint32_t bytes = m->changeMapSize + 16;  // a zero block row after the last row
  uint8_t* map = static_cast<uint8_t*>(NUV_ALLOC((bytes + 31) & ~31u));
  if (!map) return false;
  m->memoryUsed += bytes;
  map[m->changeMapSize] = 0;
  m->changeMapA = map;
  m->changeMapB = map;
  return true;
}

}  // namespace zelk
