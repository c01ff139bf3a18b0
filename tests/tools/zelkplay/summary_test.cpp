// The playback summary text and the statistics line.
#include "src/tools/zelkplay/core/summary.h"

#include <gtest/gtest.h>

#include "src/tools/zelkplay/core/statsline.h"

namespace zelkplay {
namespace {

// Checks the text shown after playback and the one-line figures shown during it, by formatting
// hand-made statistics and comparing the result. KnownRun supplies one complete set of figures,
// which the edge cases change field by field. Its values are picked so that cutting off and
// rounding give different digits.
TEST(Summary, DurationsInWords) {
  // At most two units are shown and the rest is cut off, so 59999 ms is 59 seconds. The largest
  // value is 4294967 s: 1193 hours leave 167 s, shown as 2 minutes.
  struct {
    uint32_t ms;
    const char* text;
  } cases[] = {{0, "0 milliseconds"},           {1, "1 millisecond"},
               {999, "999 milliseconds"},       {1000, "1 second"},
               {59999, "59 seconds"},           {61000, "1 minute 1 second"},
               {120000, "2 minutes 0 seconds"}, {3600000, "1 hour 0 minutes"},
               {7260000, "2 hours 1 minute"},   {0xFFFFFFFFu, "1193 hours 2 minutes"}};
  for (auto& c : cases) EXPECT_EQ(DurationText(c.ms), c.text) << c.ms;
  EXPECT_EQ(TenthsText(1234), "123.4");
}

ZelkPlaybackSummary KnownRun() {
  // The braces zero the fields that are not set below.
  ZelkPlaybackSummary s{};
  s.width = 320, s.height = 180, s.totalMs = 2000, s.fileFrameRate = 30000;
  // 30000 / 1001 is 29.97 and is reported as 29.9, cut off after one decimal.
  s.fileFrameRateDiv = 1001, s.frameRate = 30000, s.frameRateDiv = 1001, s.openMs = 12;
  s.frameCount = 60, s.framesPlayed = 60, s.skippedBlits = 3, s.soundSkips = 1;
  // Shares are taken of the 2000 ms total: 41 ms is 2.05 % and prints as 2.0, 125 ms is 6.25 % and
  // prints as 6.2.
  s.videoMs = 500, s.audioMs = 41, s.blitMs = 125, s.frameReadMs = 7, s.idleReadMs = 3;
  // A slowest frame of 90 ms gives 1000 / 90 = 11.1 frames/sec. The 0 for the second slowest
  // counts as 1 ms and gives 1000.0, which avoids a division by zero.
  s.busyReadMs = 2, s.readSpeed = 123456, s.slowestFrameMs = 90, s.secondSlowestMs = 0;
  s.slowestFrame = 17, s.secondSlowestFrame = 18, s.averageDataRate = 70000;
  s.averageFrameSize = 2335, s.peakDataRate = 91000, s.peakFrame = 1, s.totalMemory = 480000;
  s.ioBufferSize = 65536, s.ioHighWater = 4096;
  return s;
}

TEST(Summary, TheReportOfAKnownRun) {
  DisplayDescription d{"DIBSection", 1920, 1080, 32};
  // The whole report is compared, so the order of the lines and the blank lines between the groups
  // are fixed too.
  EXPECT_EQ(SummaryText(KnownRun(), d),
            "Video: 320 x 180 at 29.9 frames/sec\n"
            "Total frames: 60\n\n"
            "Total frames played: 60\n"
            "Frame rate played: 29.9 frames/sec\n"
            "Frame rate obtained: 30.0 frames/sec\n"
            "Skipped frames: 0\nSkipped blits: 3\nSound skips: 1\n\n"
            "Percentage spent decompressing video: 25.0\n"
            "Percentage spent decompressing audio: 2.0\n"
            "Percentage spent blitting: 6.2\n"
            "Percentage spent reading: 0.3\n"
            "Percentage spent reading while idle: 0.1\n"
            "Percentage spent reading in background: 0.1\n"
            "Speed of playback device: 123456 bytes/sec\n\n"
            "Total playback time: 2 seconds\n"
            "Total open time: 12 milliseconds\n"
            "Slowest frame: 17 (11.1 frames/sec)\n"
            "Second slowest frame: 18 (1000.0 frames/sec)\n\n"
            "Average data rate: 70000\nAverage frame size: 2335\n"
            "Peak data rate: 91000 bytes/sec (frame: 1)\n\n"
            "Total memory used: 480000\nTotal input memory: 65536\n"
            "Highest input memory used: 4096\n\n"
            "Blitting style: DIBSection\nVideo mode: 1920 x 1080 at 32 bits\n");
}

TEST(Summary, EdgeCases) {
  DisplayDescription d{"x", 1, 1, 8};
  ZelkPlaybackSummary s = KnownRun();
  s.framesPlayed = 0;
  EXPECT_EQ(SummaryText(s, d), "") << "nothing played: no report";

  // Starts from a fresh copy, because framesPlayed is 0 in the old one and would keep the report
  // empty.
  s = KnownRun();
  // One frame in 0 ms is treated as one in 1 ms, hence 1000.0 obtained. The played rate is zeroed
  // but the file's own rate is kept, as the two are separate fields.
  s.framesPlayed = 1, s.totalMs = 0, s.frameRate = 0, s.frameRateDiv = 0;
  std::string one = SummaryText(s, d);
  EXPECT_NE(one.find("Frame rate played: As fast as possible\n"), std::string::npos);
  EXPECT_NE(one.find("Frame rate obtained: 1000.0 frames/sec\n"), std::string::npos)
      << "a total of 0 ms counts as 1";
  EXPECT_NE(one.find("(11.1 frames/sec)\n\nAverage data rate"), std::string::npos)
      << "one frame: no second-slowest line, the blank line stays";
  EXPECT_EQ(one.find("Second slowest"), std::string::npos);
}

TEST(StatsLine, FiguresOverTheWindow) {
  ZelkRealtimeStats r{};
  // Over a window of 960 ms, 24 frames make 25.0 a second, 96 ms of video is 10 % and 9 ms of
  // audio, at 0.9 %, shows as 0 %.
  r.frameNum = 120, r.frames = 24, r.windowMs = 960, r.videoMs = 96, r.audioMs = 9;
  // Read adds frame and idle reading before dividing: 10 of 960 ms shows as 1 %, while 5 ms alone
  // would be cut to 0 %. Background reading stays separate, 48 ms or 5 %. The buffer is not simply
  // cut off: 499 of 999 is 49.9 % and shows as 50 %.
  r.frameReadMs = 5, r.idleReadMs = 5, r.busyReadMs = 48, r.blitMs = 480, r.bufferUsable = 999;
  r.bufferUsed = 499, r.dataRate = 70000;
  EXPECT_EQ(StatsLineText(r),
            "Fr: 120, FPS: 25.0, Buf: 50%, Vid: 10%, Aud: 0%, Blit: 50%, Read: 1%, Back: 5%, "
            "Rate: 70000");
}

}  // namespace
}  // namespace zelkplay
