/*
 * Estimates the rate at which a device really consumes samples and sets the track's rateFactor to
 * nominal over measured rate in 16.16. Counting starts at a mark set some time after playback
 * began; a reset drops the mark and the measurement begins again.
 */
#include "sdk/decode/sound/ratetracker.h"

namespace zelk {
namespace {

constexpr uint32_t kHalveAbove = 0x2000000;  // 32 MiB: long measurements keep their recent half

}  // namespace

void RateTrackerFeed(RateTracker* r, const RateTrackerRules& rules, AudioTrack* t, bool started,
                     uint32_t bytes, uint32_t now) {
  if (r->measuredBytes != 0) {
    r->measuredBytes = (r->measuredBytes + bytes) | 1;
    if (r->measuredBytes > kHalveAbove) {
      // Moving the mark half way along with the halved count leaves the average rate about
      // unchanged.
      r->measureStart += (now - r->measureStart) / 2;
      r->measuredBytes /= 2;
    }
  }
  if (started && r->measureStart == 0 && now - r->startTime > rules.startAfterMs) {
    r->measureStart = now;
    r->measuredBytes = 1;
    r->measuredRate = t->deviceRate;
  }
  if (r->measureStart == 0 || now - r->measureStart <= rules.evaluateAfterMs) return;
  uint64_t f = uint64_t(r->measuredBytes) * 1000 / (now - r->measureStart);
  if (t->channels > 1) f /= 2;
  if (t->bits > 8) f /= 2;
  const uint32_t seen = static_cast<uint32_t>(f);
  // Steps round up, so a gap of 2 still moves the rate by 1, while a gap of 1 changes nothing.
  if (r->measuredRate + 1 < seen)
    r->measuredRate += (seen - r->measuredRate + 63) / 64;
  else if (seen < r->measuredRate - 1)
    r->measuredRate -= (r->measuredRate - seen + 63) / 64;
  if (r->measuredRate != 0)
    t->rateFactor = static_cast<uint32_t>(uint64_t(t->deviceRate) * 65536 / r->measuredRate);
}

void RateTrackerReset(RateTracker* r, AudioTrack* t) {
  r->measureStart = 0;
  r->measuredBytes = 0;
  t->rateFactor = 0x10000;
}

}  // namespace zelk
