// The public pair that runs a frame decode on the async threads: start the parts, then collect
// them and finish the frame on the caller's thread.
#include <atomic>
#include <cstring>
#include <utility>

#include "platform/nuvmem.h"
#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/frame/zelkasyncthread.h"
#include "sdk/decode/frame/zelkdoframe.h"
#include "sdk/decode/zelkclose.h"
#include "sdk/decode/zelkmovie.h"
#include "sdk/decode/zelkopen.h"  // kMsgOutOfMemory

namespace zelk {
namespace {

constexpr const char* kMsgFrameReadError = "Error reading the frame.";
constexpr const char* kMsgInProgress =
    "There is already an async decompression in progress on this HZELK.";

bool InFlight(ZelkMovie* m) {
  return std::atomic_ref<uint32_t>(m->asyncSlot0).load(std::memory_order_acquire) != 0 ||
         std::atomic_ref<uint32_t>(m->asyncSlot1).load(std::memory_order_acquire) != 0;
}

// The decode writes one map while the conversion reads the other; the chroma-and-alpha part
// marks a third one, in the same block as the second. False when out of memory.
bool SeparateChangeMaps(ZelkMovie* m) {
  if (!m->changeMapA || (m->changeMapB && m->changeMapB != m->changeMapA)) return true;
  const uint32_t bytes = m->changeMapSize + 16;
  const uint32_t stride = (bytes + 31) & ~31u;
  uint8_t* map = static_cast<uint8_t*>(NUV_ALLOC(2 * stride));
  if (!map) return false;
  m->memoryUsed += bytes;
  std::memset(map, 0, 2 * stride);  // also the zero entry after the map's last row
  m->changeMapB = map;
  m->changeMapRest = map + stride;
  return true;
}

// The chroma-and-alpha part's marks join the luma part's.
void MergeChangeMaps(ZelkMovie* m) {
  if (!m->changeMapRest || !m->changeMapDecode) return;
  for (uint32_t i = 0; i < m->changeMapSize; ++i) m->changeMapDecode[i] |= m->changeMapRest[i];
}

// Closing waits for the parts still in flight; the frame is then not finished.
void WaitForParts(ZelkMovie* m) {
  if (InFlight(m)) AsyncCollectFrame(m);
}

}  // namespace
}  // namespace zelk

extern "C" int ZelkDecodeFrameAsync(HZELK movie, uint32_t threadA, uint32_t threadB) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m) return 0;
  if (InFlight(m)) {
    ZelkSetError(kMsgInProgress);
    return 0;
  }
  if (!SeparateChangeMaps(m)) {
    ZelkSetError(kMsgOutOfMemory);
    return 0;
  }
  if (!ZelkDecodeBegin(m, HandleMilliseconds())) return 0;
  InstallAsyncCloseHook(WaitForParts);

  const uint32_t firstParts = threadB == 0 ? kPartWhole : kPartLuma;
  if (!AsyncQueueFramePart(m, threadA, 0, firstParts)) ZelkSetError(AsyncError());
  // The second part's failures stay in the async error text.
  if (threadB >= kAsyncThreadCount)
    SetAsyncError(kMsgOutOfRange);
  else if (threadB != 0)
    AsyncQueueFramePart(m, threadB, 1, kPartRest);
  return InFlight(m) ? 1 : 0;
}

extern "C" int ZelkDecodeFrameWait(HZELK movie) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m || !InFlight(m)) return 1;
  AsyncCollectFrame(m);
  // A part that could not read the packet or get its memory made no picture: the frame counts
  // as done (its sound may be in the rings), but the picture and the maps stay those of the
  // frame before, as for a dropped frame.
  TakeReadError(m);
  if (m->partOutOfMemory || HasReadError(m)) {
    ZelkDecodeEnd(m, HandleMilliseconds(), false);
    if (m->partOutOfMemory) {
      ZelkSetError(kMsgOutOfMemory);
      return 0;
    }
    return 1;
  }
  MergeChangeMaps(m);
  if (m->changeMapA && m->changeMapB) std::swap(m->changeMapA, m->changeMapB);
  ZelkDecodeEnd(m, HandleMilliseconds());
  return 1;
}

extern "C" int ZelkDecodeFrame(HZELK movie) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m) return 0;
  if (InFlight(m)) {
    ZelkSetError(kMsgInProgress);
    return 0;
  }
  if (!SeparateChangeMaps(m)) {
    ZelkSetError(kMsgOutOfMemory);
    return 0;
  }
  // Nothing to do for a frame already decoded; a read error leaves the picture as it was.
  if (ZelkDecodeBegin(m, HandleMilliseconds())) {
    ZelkDecodeCore(m, kPartWhole);
    if (m->changeMapA && m->changeMapB) std::swap(m->changeMapA, m->changeMapB);
    ZelkDecodeEnd(m, HandleMilliseconds());
  }
  if (m->readError) {
    ZelkSetError(kMsgFrameReadError);
    return 0;
  }
  return 1;
}
