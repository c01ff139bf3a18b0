// The process-wide pending options that setters fill before an open. Any thread may set them;
// every setter and the open's take hold the guard, so an open sees each value whole.
#include <algorithm>
#include <cstring>

#include "sdk/decode/zelkguard.h"
#include "sdk/decode/zelkopen.h"

namespace zelk {
namespace {

SmallGuard g_guard;
ZelkOpenOptions g_pending = {
    .startOffset = 0,
    .frameRate = kNoOverride,
    .frameRateDiv = 1,
    .ioBufferSize = kNoOverride,
    .simulateRate = kNoOverride,
    .trackRequestCount = 1,
    .trackRequestIds = {0},
    .providerOpen = nullptr,
    .trackRequestSerial = 0,
};

}  // namespace

ZelkOpenOptions TakePendingOptions() {
  SmallHold hold(g_guard);
  const ZelkOpenOptions taken = g_pending;
  g_pending.startOffset = 0;
  g_pending.frameRate = kNoOverride;
  g_pending.ioBufferSize = kNoOverride;
  g_pending.simulateRate = kNoOverride;
  g_pending.providerOpen = nullptr;
  return taken;
}

void ResetPendingTrackRequest(uint32_t trackRequestSerial) {
  SmallHold hold(g_guard);
  // A request set since the open took its own stays pending for the next open.
  if (trackRequestSerial != g_pending.trackRequestSerial) return;
  g_pending.trackRequestCount = 1;
  g_pending.trackRequestIds[0] = 0;
  ++g_pending.trackRequestSerial;
}

}  // namespace zelk

extern "C" void ZelkSetFileOffset(uint64_t offset) {
  zelk::SmallHold hold(zelk::g_guard);
  zelk::g_pending.startOffset = offset;
}

extern "C" void ZelkSetFrameRate(uint32_t rate, uint32_t rateDiv) {
  zelk::SmallHold hold(zelk::g_guard);
  zelk::g_pending.frameRate = rate;
  zelk::g_pending.frameRateDiv = rateDiv;
}

extern "C" void ZelkSetIoBufferSize(uint32_t bytes) {
  zelk::SmallHold hold(zelk::g_guard);
  zelk::g_pending.ioBufferSize = bytes;
}

extern "C" void ZelkSetSimulate(uint32_t bytesPerSecond) {
  zelk::SmallHold hold(zelk::g_guard);
  zelk::g_pending.simulateRate = bytesPerSecond;
}

// No ids means no track.
extern "C" void ZelkSetSoundTracks(uint32_t count, const uint32_t* ids) {
  const uint32_t n = ids ? std::min(count, zelk::kMaxTrackRequest) : 0;
  zelk::SmallHold hold(zelk::g_guard);
  if (n) std::memcpy(zelk::g_pending.trackRequestIds, ids, n * sizeof(uint32_t));
  zelk::g_pending.trackRequestCount = n;
  ++zelk::g_pending.trackRequestSerial;
}

extern "C" void ZelkSetIoProvider(ZelkIoProviderOpen providerOpen) {
  zelk::SmallHold hold(zelk::g_guard);
  zelk::g_pending.providerOpen = providerOpen;
}
