// The handle's statistics: the time spent converting, and the rings of per-frame snapshots.
#pragma once
#include <cstdint>

struct ZelkMovie;

namespace zelk {

// blitStart values that mean no conversion interval is open.
inline constexpr uint32_t kBlitNone = 0;
inline constexpr uint32_t kBlitAfterDecode = 0xFFFFFFFFu;

// The statistics rings, each a snapshot per finished frame of a running total: the time the
// decode finished, audioMs, videoMs, blitMs and the provider's frameReadMs, idleReadMs and
// busyReadMs.
enum StatRing : uint32_t {
  kTimeRing,
  kAudioRing,
  kVideoRing,
  kBlitRing,
  kFrameReadRing,
  kIdleReadRing,
  kBusyReadRing,
};

// Ends the conversion interval that the first conversion after a decode opened: the time from
// then to `now` counts as converting.
void CloseBlitInterval(ZelkMovie* movie, uint32_t now);

}  // namespace zelk
