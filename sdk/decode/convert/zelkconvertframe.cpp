// The movie's entry point of the frame conversion: argument checks, the late test and its skip,
// the start of change tracking, and the choice between the change map and a full conversion.
#include <atomic>

#include "sdk/decode/clock/zelkclock.h"
#include "sdk/decode/convert/convertframe.h"
#include "sdk/decode/convert/dirtyrects.h"
#include "sdk/decode/stats/zelkstats.h"
#include "sdk/decode/zelkglobal.h"
#include "sdk/decode/zelkmovie.h"

namespace zelk {
namespace {

// Below this share of changed blocks only the changed ones are converted.
constexpr uint32_t kChangedBlocksLimit = 75;

void SetForegroundBusy(ZelkMovie* m, uint32_t busy) {
  std::atomic_ref<uint32_t>(m->io.foregroundBusy).store(busy, std::memory_order_release);
}

bool LateTestApplies(const ZelkMovie* m) {
  return m->playingTrackCount != 0 && m->frameRate != 0 && !m->paused && m->soundOn &&
         m->lastLateTest == kLateUntested;
}

ConvertGateResult Decide(void* context, uint32_t flags, const uint8_t** changeMap) {
  ZelkMovie* m = static_cast<ZelkMovie*>(context);
  ConvertGateResult result = kGateConvert;
  if (LateTestApplies(m)) {
    const bool neverSkip = ((flags | OpenFlags(m)) & ConvertNeverSkip) != 0;
    if (neverSkip || m->frameNum >= m->frameCount) {
      if (ZelkLateTest(HandleOf(m), 1)) result = kGateConvertLate;
    } else if (ZelkLateTest(HandleOf(m), 0)) {
      return kGateSkip;
    }
  }
  // The frame is shown: the next decode may clear the map again.
  m->frameSkipped = 0;
  m->lastConvertFlags = flags;

  *changeMap = nullptr;
  if (!(flags & ConvertAll) && m->lastChangedPercent < kChangedBlocksLimit) {
    if (!m->changeMapA) {
      StartChangeTracking(m);  // no finished map yet: this call converts everything; a failed
                               // allocation is tried again by the next conversion
    } else {
      *changeMap = m->changeMapLast;
    }
  }
  return result;
}

}  // namespace
}  // namespace zelk

extern "C" int32_t ZelkConvertFrame(HZELK movie, void* dest, int32_t destPitch, uint32_t destHeight,
                                    uint32_t width, uint32_t height, uint32_t flags) {
  using namespace zelk;
  ZelkMovie* m = MovieOf(movie);
  if (!m || !dest || !m->frameBuffers) return 0;
  const SourceSize src =
      SourceRect(width, height, m->width, m->height, m->fileWidth, m->fileHeight);
  if (m->lastLateTest == kLateSkipped) return 1;
  if (!src.width || !src.height) return 0;

  if (m->blitStart == kBlitAfterDecode) m->blitStart = HandleMilliseconds();
  flags |= OpenFlags(m) & ConvertMovieFlagsMask;
  SetForegroundBusy(m, 1);
  if (!EnsureGlobals()) {
    SetForegroundBusy(m, 0);
    return 0;
  }

  const FrameBuffers* fb = m->frameBuffers;
  ConvertFrameInput in{};
  in.planes = &fb->sets[fb->current];
  in.hasAlpha = fb->sets[0].planes[kPlaneAlpha].pixels != nullptr;
  in.source = src;
  in.dest = static_cast<uint8_t*>(dest);
  in.destPitch = destPitch;
  in.destHeight = destHeight;
  in.flags = flags;
  in.blockStride = m->blockStride;
  in.features = ConvertCpuFeatures();
  const ConvertGate gate{Decide, m};
  const int32_t result = ConvertPictureLocked(&Globals().blit, in, &gate);
  SetForegroundBusy(m, 0);
  return result;
}
