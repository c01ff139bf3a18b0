// The playback summary text shown after playback with /S.
#ifndef ZELKPLAY_CORE_SUMMARY_H
#define ZELKPLAY_CORE_SUMMARY_H

#include <cstdint>
#include <string>

#include "zelk/zelk.h"

namespace zelkplay {

constexpr const char kSummaryTitle[] = "Zelk Playback Summary";

// What the summary says about the display buffer.
struct DisplayDescription {
  std::string styleName;
  uint32_t width = 0, height = 0, bits = 0;
};

// A value in tenths as "%i.%01i".
std::string TenthsText(int32_t tenths);
// A time in milliseconds in words: "1 millisecond", "1 minute 1 second", "2 hours 1 minute".
std::string DurationText(uint32_t ms);

// The report, at most 2047 characters; empty when no frame was played (no report is due).
std::string SummaryText(const ZelkPlaybackSummary& s, const DisplayDescription& display);

}  // namespace zelkplay

#endif
