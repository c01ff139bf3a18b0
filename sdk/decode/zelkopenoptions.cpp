// The process-wide pending options that setters fill before an open.
#include <algorithm>
#include <cstring>

#include "sdk/decode/zelkopen.h"

namespace zelk {
namespace {

ZelkOpenOptions g_pending = {
    .startOffset = 0,
    .frameRate = kNoOverride,
    .frameRateDiv = 1,
    .ioBufferSize = kNoOverride,
    .simulateRate = kNoOverride,
    .trackRequestCount = 1,
    .trackRequestIds = {0},
    .providerOpen = nullptr,
};

}  // namespace

ZelkOpenOptions TakePendingOptions() {
  const ZelkOpenOptions taken = g_pending;
  g_pending.startOffset = 0;
  g_pending.frameRate = kNoOverride;
  g_pending.ioBufferSize = kNoOverride;
  g_pending.simulateRate = kNoOverride;
  g_pending.providerOpen = nullptr;
  return taken;
}

void ResetPendingTrackRequest() {
  g_pending.trackRequestCount = 1;
  g_pending.trackRequestIds[0] = 0;
}

}  // namespace zelk

extern "C" void ZelkSetFileOffset(uint64_t offset) {
  zelk::g_pending.startOffset = offset;
}

extern "C" void ZelkSetFrameRate(uint32_t rate, uint32_t rateDiv) {
  zelk::g_pending.frameRate = rate;
  zelk::g_pending.frameRateDiv = rateDiv;
}

extern "C" void ZelkSetIoBufferSize(uint32_t bytes) {
  zelk::g_pending.ioBufferSize = bytes;
}

extern "C" void ZelkSetSimulate(uint32_t bytesPerSecond) {
  zelk::g_pending.simulateRate = bytesPerSecond;
}

// No ids means no track.
extern "C" void ZelkSetSoundTracks(uint32_t count, const uint32_t* ids) {
  const uint32_t n = ids ? std::min(count, zelk::kMaxTrackRequest) : 0;
  if (n) std::memcpy(zelk::g_pending.trackRequestIds, ids, n * sizeof(uint32_t));
  zelk::g_pending.trackRequestCount = n;
}

extern "C" void ZelkSetIoProvider(ZelkIoProviderOpen providerOpen) {
  zelk::g_pending.providerOpen = providerOpen;
}
