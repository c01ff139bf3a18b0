/*
 * Formats one line of text from the raw realtime counters, in integer arithmetic that truncates
 * except for the buffer figure.
 */
#include "src/tools/zelkplay/core/statsline.h"

#include <cstdint>
#include <cstdio>

namespace zelkplay {

std::string StatsLineText(const ZelkRealtimeStats& r) {
  // An empty window counts as 1 ms, which keeps the divisions below defined.
  uint64_t window = r.windowMs ? r.windowMs : 1;
  auto percent = [&](uint64_t ms) { return static_cast<int32_t>(ms * 100 / window); };
  // Tenths of a frame per second: 30 frames in 1001 ms give 299, printed as 29.9.
  int32_t fps = static_cast<int32_t>(uint64_t{r.frames} * 10000 / window);
  // Per mille, then rounded to whole percent. The + 1 on both sides avoids a zero divisor; 0 of 0
  // reads as 100%.
  int32_t buffer = static_cast<int32_t>(
      ((uint64_t{r.bufferUsed} + 1) * 1000 / (uint64_t{r.bufferUsable} + 1) + 5) / 10);
  char text[256];
  std::snprintf(text, sizeof text,
                "Fr: %i, FPS: %i.%0i, Buf: %i%%, Vid: %i%%, Aud: %i%%, Blit: %i%%, Read: %i%%, "
                "Back: %i%%, Rate: %i",
                static_cast<int32_t>(r.frameNum), fps / 10, fps % 10, buffer, percent(r.videoMs),
                percent(r.audioMs), percent(r.blitMs),
                percent(uint64_t{r.frameReadMs} + r.idleReadMs), percent(r.busyReadMs),
                static_cast<int32_t>(r.dataRate));
  return text;
}

}  // namespace zelkplay
