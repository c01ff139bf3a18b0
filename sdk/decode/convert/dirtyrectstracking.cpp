// Starting the decoder's change tracking for a movie.
#include <atomic>
#include <cstring>

#include "platform/nuvmem.h"
#include "sdk/decode/convert/dirtyrects.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {

bool StartChangeTracking(ZelkMovie* m) {
  // No map exists for the frames decoded so far: everything counts as changed. A decode may be
  // in flight and counting its own changes.
  std::atomic_ref<uint32_t>(m->changedPercent).store(100, std::memory_order_release);
  m->lastChangedPercent = 100;
  const uint32_t bytes = m->changeMapSize + 16;
  uint8_t* map = static_cast<uint8_t*>(NUV_ALLOC((bytes + 31) & ~31u));
  if (!map) return false;
  m->memoryUsed += bytes;
  std::memset(map, 0, bytes);  // also the zero block row after the map's last row
  m->changeMapA = map;
  m->changeMapB = map;
  return true;
}

}  // namespace zelk
