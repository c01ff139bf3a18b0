#include <atomic>

#include "platform/nuvcpu.h"
#include "sdk/decode/convert/convertframe.h"
#include "sdk/decode/convert/formatsetup.h"
#include "sdk/decode/zelkglobal.h"

namespace zelk {

uint32_t ConvertCpuFeatures() {
  static std::atomic<uint32_t> word{0};
  uint32_t w = word.load(std::memory_order_relaxed);
  if (!(w & kFeaturesKnown)) {
    w = NuvCpuFeatures() | kFeaturesKnown;
    word.store(w, std::memory_order_relaxed);
  }
  return w;
}

// Kernel pointers, layout, dither words and tables are process-wide, so conversions take turns.
int32_t ConvertPictureLocked(NuvLock* blitLock, const ConvertFrameInput& in,
                             const ConvertGate* gate) {
  TakeLock(blitLock);
  const int32_t result = ConvertPicture(ProcessConvertState(), in, gate);
  ReleaseLock(blitLock);
  return result;
}

}  // namespace zelk
