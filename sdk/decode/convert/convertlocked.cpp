#include "platform/nuvcpu.h"
#include "sdk/decode/convert/convertframe.h"
#include "sdk/decode/convert/formatsetup.h"
#include "sdk/decode/convert/vectorkernels.h"
#include "sdk/decode/zelkglobal.h"

namespace zelk {

uint32_t ConvertCpuFeatures() {
  return NuvCpuFeatures() | kFeaturesKnown;
}

// Kernel pointers, layout, dither words and tables are process-wide, so conversions take turns.
int32_t ConvertPictureLocked(NuvLock* blitLock, const ConvertFrameInput& in,
                             const ConvertGate* gate) {
  TakeLock(blitLock);
  ConvertState& s = ProcessConvertState();
  s.vectorForm = BestVectorForm(in.features);
  const int32_t result = ConvertPicture(s, in, gate);
  ReleaseLock(blitLock);
  return result;
}

}  // namespace zelk
