// The kernel choice: the table of format set-ups, tried in order, and the scaling-mode wrapping.
#pragma once
#include <cstdint>

#include "platform/nuvcpu.h"
#include "sdk/decode/convert/convertstate.h"

namespace zelk {

inline constexpr uint32_t kFeatureMmx = NUV_CPU_MMX;  // the vector variant's processor feature
inline constexpr uint32_t kFeaturesKnown = 0x80000000u;

struct FormatSetup {
  uint32_t needs;    // processor feature bits
  uint32_t formats;  // one bit per PixelFormat served
  bool needsAlpha;   // only for frames with an alpha plane
  void (*install)(ConvertState& s, uint32_t format, bool withAlpha);
};

// Fills the kernel state for (flags, frame has alpha) from the first set-up that serves them on
// the processor of s.features; rowKernel stays null when none does.
void SelectKernel(ConvertState& s, uint32_t flags, bool hasAlpha);

// The layout a format uses in each variant; returns whether the layout changed.
bool SetChannelLayout(ChannelLayout& current, const ChannelLayout& wanted);

}  // namespace zelk
