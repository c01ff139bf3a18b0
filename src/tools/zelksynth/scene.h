// The example's pictures: what is drawn in each frame.
#pragma once
#include <cstdint>

#include "canvas.h"

namespace zelksynth {

struct SceneTime {
  uint32_t frame;            // 0-based
  uint32_t frames;           // length of the clip; the scene cuts at its middle
  uint32_t framesPerSecond;  // rounded, at least 1: paces the motion
};

// A shifting hue gradient (first half) or a still checkered gradient (second half), still
// colour bars and a still noise panel, a hard-edged bouncing block, a soft disc on a figure-8, a
// hard disc in orbit, a noise-textured square drifting across, scrolling text in a band, and the
// frame counter.
void DrawScene(const SceneTime& time, Canvas& canvas);

// The alpha movie: a soft-edged disc gliding across a clear picture (white = opaque).
void DrawAlphaScene(const SceneTime& time, Canvas& canvas);

}  // namespace zelksynth
