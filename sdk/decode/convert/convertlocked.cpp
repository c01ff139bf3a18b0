#include "platform/nuvlock.h"
#include "sdk/decode/convert/convertframe.h"

namespace zelk {

// Kernel pointers, layout, dither words and tables are process-wide, so conversions take turns.
int32_t ConvertPictureLocked(NuvLock* blitLock, const ConvertFrameInput& in,
                             const ConvertGate* gate) {
  // "Zelk global blit mutex": one attempt first, then wait, as every named take of the library.
  if (!NuvLockTry(blitLock, 0)) NuvLockTake(blitLock);
  const int32_t result = ConvertPicture(ProcessConvertState(), in, gate);
  NuvLockRelease(blitLock);
  return result;
}

}  // namespace zelk
