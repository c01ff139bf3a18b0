// The handle's clock source, the clock base and the due-time arithmetic.
#include "sdk/decode/clock/zelkclock.h"

#include <atomic>

#include "platform/nuvclock.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

std::atomic<MillisecondSource> g_source{NuvMilliseconds};

}  // namespace

uint32_t HandleMilliseconds() {
  return g_source.load(std::memory_order_relaxed)();
}

void SetHandleClock(MillisecondSource source) {
  g_source.store(source ? source : NuvMilliseconds, std::memory_order_relaxed);
}

void SetClockBase(ZelkMovie* m, uint32_t now) {
  if (m->clockBaseTime != 0) return;
  m->clockBaseTime = now;
  m->clockBaseFrame = m->framesDecoded - 1;
  m->pauseOffset = 0;
}

// The frame count times 1000 wraps at 32 bits; the products with the rate and the time scale are
// 64-bit and each result is kept as 32 bits, as the clock always computed it.
int32_t FrameLateness(const ZelkMovie* m, uint32_t now) {
  const uint32_t frameMs1000 = (m->framesDecoded - m->clockBaseFrame) * 1000u;
  const uint32_t ms = static_cast<uint32_t>(uint64_t(frameMs1000) * m->frameRateDiv / m->frameRate);
  // The sound back end may re-measure the device's speed from its own thread.
  const uint32_t rateFactor =
      std::atomic_ref<const uint32_t>(m->tracks[0].rateFactor).load(std::memory_order_relaxed);
  const uint32_t scaled = static_cast<uint32_t>((uint64_t(ms) * rateFactor) >> 16);
  const uint32_t due = m->clockBaseTime + scaled;
  return static_cast<int32_t>(now - due);
}

}  // namespace zelk
