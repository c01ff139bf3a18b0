/*
 * Runs one picture conversion on the state it is given. The kernel is selected first, then the
 * gate may cancel the work or swap the change map, and finally one of two drivers writes the
 * pixels. No lock is taken here, so calls that share a state must not overlap.
 */
#include "sdk/decode/convert/convertframe.h"

#include <algorithm>

#include "sdk/decode/convert/convertdriver.h"
#include "sdk/decode/convert/formatsetup.h"

namespace zelk {

SourceSize SourceRect(uint32_t width, uint32_t height, uint32_t displayWidth,
                      uint32_t displayHeight, uint32_t fileWidth, uint32_t fileHeight) {
  if (!displayWidth || !displayHeight) return {0, 0};
  // The product is formed in 64 bits because it can exceed 32.
  const uint64_t w = uint64_t(width) * fileWidth / displayWidth;
  const uint64_t h = uint64_t(height) * fileHeight / displayHeight;
  return {uint32_t(std::min<uint64_t>(w, fileWidth)), uint32_t(std::min<uint64_t>(h, fileHeight))};
}

int32_t ConvertPicture(ConvertState& s, const ConvertFrameInput& in, const ConvertGate* gate) {
  uint32_t flags = in.flags;
  if (!in.hasAlpha) flags &= ~ConvertShowAlpha;
  s.features = in.features;
  SelectKernel(s, flags, in.hasAlpha);

  ConvertJob job{in.planes, in.source.width, in.source.height, flags,
                 in.dest,   in.destPitch,    in.destHeight,    in.dest};
  if (in.destPitch < 0 && in.destHeight) {
    // The pitch is negative, so subtracting moves up in memory: -1280 with 480 lines adds 479 *
    // 1280 = 613120 bytes.
    job.dest -= ptrdiff_t(in.destHeight - 1) * in.destPitch;
  }

  const uint8_t* map = in.changeMap;
  int32_t result = 0;
  if (gate) {
    const ConvertGateResult r = gate->decide(gate->context, flags, &map);
    if (r == kGateSkip) return 1;
    result = r == kGateConvertLate ? 1 : 0;
  }
  if (map && !(flags & ConvertAll)) {
    ConvertChanged(s, job, map, in.blockStride);
  } else {
    ConvertFull(s, job);
  }
  return result;
}

ConvertState& ProcessConvertState() {
  static ConvertState state{};
  return state;
}

}  // namespace zelk
