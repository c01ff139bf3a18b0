/*
 * Turns the playback counters and the display description into one block of report text. Fractions
 * are carried as integer tenths: RatioTenths scales and divides, TenthsText puts in the decimal
 * point, and SummaryText picks the scale factor for each figure. All text is built through Format,
 * whose fixed buffer sets the length limit of the report.
 */
#include "src/tools/zelkplay/core/summary.h"

#include <cstdio>

namespace zelkplay {
namespace {

constexpr size_t kReportBytes = 2048;

// The arguments go straight to snprintf, so a string must be passed as c_str() and each type must
// match its conversion. Text that does not fit the buffer is cut.
std::string Format(const char* format, auto... args) {
  char text[kReportBytes];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Plural "s" unless the count is 1.
const char* Plural(uint32_t n) {
  return n == 1 ? "" : "s";
}

// a * b / c in tenths, unsigned, with a 64-bit product.
std::string RatioTenths(uint64_t a, uint64_t b, uint64_t c) {
  // The quotient is truncated, not rounded, and a zero divisor counts as 1: 30000 * 10 / 1001
  // gives 299, shown as "29.9".
  return TenthsText(static_cast<int32_t>(static_cast<uint32_t>(a * b / (c ? c : 1))));
}

}  // namespace

std::string TenthsText(int32_t tenths) {
  return Format("%i.%01i", tenths / 10, tenths % 10);
}

// Picks the unit by size and drops what is left below the smaller unit shown: 999 stays in
// milliseconds, while 59999 gives "59 seconds".
std::string DurationText(uint32_t t) {
  if (t < 1000) return Format("%u millisecond%s", t, Plural(t));
  if (t < 60000) return Format("%u second%s", t / 1000, Plural(t / 1000));
  if (t < 3600000) {
    uint32_t m = t / 60000, s = (t % 60000) / 1000;
    // The format has no space between the two parts; it comes with the ending of the first unit,
    // so 125000 gives "2 minutes 5 seconds".
    return Format("%u minute%s%u second%s", m, m == 1 ? " " : "s ", s, Plural(s));
  }
  uint32_t h = t / 3600000, m = (t % 3600000) / 60000;
  return Format("%u hour%s%u minute%s", h, h == 1 ? " " : "s ", m, Plural(m));
}

std::string SummaryText(const ZelkPlaybackSummary& s, const DisplayDescription& d) {
  if (s.framesPlayed == 0) return {};
  // Only the divisor is raised to 1 for a zero time; the report's playback time line still uses
  // the real s.totalMs.
  uint32_t total = s.totalMs ? s.totalMs : 1;
  std::string movieRate = RatioTenths(s.fileFrameRate, 10, s.fileFrameRateDiv);
  // A zero rate or a zero divisor means that there is no fixed rate to print.
  std::string playedRate = s.frameRate && s.frameRateDiv
                               ? RatioTenths(s.frameRate, 10, s.frameRateDiv) + " frames/sec"
                               : "As fast as possible";
  // Frames times 10000 over milliseconds is tenths of frames per second: 300 frames in 10000 ms
  // give 300, shown as "30.0".
  std::string obtained = RatioTenths(s.framesPlayed, 10000, total);
  // Tenths of a percent of the playback time: 250 ms of 2000 give 125, shown as "12.5".
  auto percent = [&](uint32_t ms) { return RatioTenths(ms, 1000, total); };
  std::string video = percent(s.videoMs), audio = percent(s.audioMs), blit = percent(s.blitMs),
              read = percent(s.frameReadMs), idle = percent(s.idleReadMs),
              busy = percent(s.busyReadMs);
  // Stays empty when a single frame was played. It brings its own line end, so the blank line
  // after the slowest frames appears in both cases.
  std::string secondLine;
  if (s.framesPlayed > 1)
    secondLine = Format("Second slowest frame: %i (%s frames/sec)\n",
                        static_cast<int32_t>(s.secondSlowestFrame),
                        RatioTenths(10000, 1, s.secondSlowestMs ? s.secondSlowestMs : 1).c_str());
  // The rate that would result if each frame took this long: 40 ms gives "25.0". A time of 0
  // counts as 1 ms.
  std::string slowest = RatioTenths(10000, 1, s.slowestFrameMs ? s.slowestFrameMs : 1);
  auto i = [](uint32_t v) { return static_cast<int32_t>(v); };
  // The arguments must keep the order of the conversions in the text. The strings made inside the
  // call live until Format has returned, so their c_str() pointers hold long enough.
  return Format(
      "Video: %i x %i at %s frames/sec\nTotal frames: %i\n\nTotal frames played: %i\nFrame rate "
      "played: %s\nFrame rate obtained: %s frames/sec\nSkipped frames: %i\nSkipped blits: "
      "%i\nSound skips: %i\n\nPercentage spent decompressing video: %s\nPercentage spent "
      "decompressing audio: %s\nPercentage spent blitting: %s\nPercentage spent reading: "
      "%s\nPercentage spent reading while idle: %s\nPercentage spent reading in background: "
      "%s\nSpeed of playback device: %i bytes/sec\n\nTotal playback time: %s\nTotal open time: "
      "%s\nSlowest frame: %i (%s frames/sec)\n%s\nAverage data rate: %i\nAverage frame size: "
      "%i\nPeak data rate: %i bytes/sec (frame: %i)\n\nTotal memory used: %i\nTotal input "
      "memory: %i\nHighest input memory used: %i\n\nBlitting style: %s\nVideo mode: %i x %i at "
      "%i bits\n",
      i(s.width), i(s.height), movieRate.c_str(), i(s.frameCount), i(s.framesPlayed),
      playedRate.c_str(), obtained.c_str(), i(s.skippedFrames), i(s.skippedBlits), i(s.soundSkips),
      video.c_str(), audio.c_str(), blit.c_str(), read.c_str(), idle.c_str(), busy.c_str(),
      i(s.readSpeed), DurationText(s.totalMs).c_str(), DurationText(s.openMs).c_str(),
      i(s.slowestFrame), slowest.c_str(), secondLine.c_str(), i(s.averageDataRate),
      i(s.averageFrameSize), i(s.peakDataRate), i(s.peakFrame), i(s.totalMemory), i(s.ioBufferSize),
      i(s.ioHighWater), d.styleName.c_str(), i(d.width), i(d.height), i(d.bits));
}

}  // namespace zelkplay
