// The closing splash after the last movie: its 2.25 s, the quit key, the click-through address,
// the window it needs, and the summary that still describes the movie.
#include <gtest/gtest.h>

#include "src/tools/zelkplay/core/options.h"
#include "src/tools/zelkplay/core/player.h"
#include "src/tools/zelkplay/core/versioncheck.h"
#include "tools/zelkplay/player_fakes.h"

namespace zelkplay {
namespace {

using testing::FakeClock;
using testing::FakeHost;
using testing::FakeLibrary;
using testing::Shown;

class ClosingSplash : public ::testing::Test {
 protected:
  ClosingSplash() { lib.files["splash"] = {1, 224, 252}; }

  // Plays a command line with the splash and returns the clock when the player ended.
  uint32_t Play(const std::string& commandLine) {
    std::string text = BuildOptionString({"", commandLine, false, nullptr});
    PlayerOptions o;
    EXPECT_TRUE(ParseOptions(text, nullptr, &o));
    Player player(lib, host, o, text);
    player.SetSplash("splash", [&](const std::string& a) { addresses.push_back(a); });
    EXPECT_EQ(player.Run(), 0);
    return clock.now;
  }
  // When the last frame of `file` was shown.
  uint32_t LastShown(const char* file) {
    uint32_t t = 0;
    for (const Shown& s : lib.shown)
      if (s.file == file) t = s.time;
    return t;
  }
  size_t ShownOf(const char* file) {
    size_t n = 0;
    for (const Shown& s : lib.shown) n += s.file == file;
    return n;
  }

  FakeClock clock;
  FakeLibrary lib{clock};
  FakeHost host{clock};
  std::vector<std::string> addresses;
};

TEST_F(ClosingSplash, ShowsForTwoAndAQuarterSecondsAfterTheLastMovie) {
  lib.files["m.zlk"] = {10, 320, 180};
  uint32_t end = Play("m /S");
  EXPECT_EQ(lib.opened, (std::vector<std::string>{"m.zlk", "splash"}));
  EXPECT_EQ(lib.openFlags.at(1), ZELK_OPEN_FROM_MEMORY);
  EXPECT_GE(ShownOf("splash"), 1u);
  uint32_t shown = end - LastShown("m.zlk");
  EXPECT_GE(shown, 2250u);
  EXPECT_LE(shown, 2250u + 150u);
  EXPECT_TRUE(addresses.empty());
  // The summary is the movie's, on the movie's display, not the splash's.
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].text.find("Total frames played: 10\n"), std::string::npos)
      << host.boxes[0].text;
}

TEST_F(ClosingSplash, TheQuitKeyEndsItAtOnceAndAClickOpensTheProductPage) {
  lib.files["m.zlk"] = {10, 320, 180};
  host.At(200, {Event::ButtonUp, 0, 0, 0});   // during the movie: nothing
  host.At(2000, {Event::ButtonUp, 0, 0, 0});  // the movie ends before 1500
  host.Key(2500, 27);
  uint32_t end = Play("m");
  ASSERT_LT(LastShown("m.zlk"), 1500u);
  EXPECT_EQ(addresses, std::vector<std::string>{SplashAddress()});
  EXPECT_NE(SplashAddress().find("from=zelkplay&ver=1.99p"), std::string::npos);
  EXPECT_GE(end, 2500u);
  EXPECT_LE(end, 2750u) << "the splash would have lasted until " << LastShown("m.zlk") + 2250;
}

TEST_F(ClosingSplash, TheSkipKeyDoesNotEndIt) {
  lib.files["m.zlk"] = {10, 320, 180};
  host.Key(2000, '.');
  uint32_t end = Play("m");
  EXPECT_GE(end - LastShown("m.zlk"), 2250u);
}

TEST_F(ClosingSplash, ASmallWindowGrowsToHoldItCentredALargeOneKeepsItsPlace) {
  lib.files["small.zlk"] = {5, 160, 90};
  Play("small");
  ASSERT_GE(host.placements.size(), 2u);
  const FakeHost::Placement& p = host.placements.back();
  EXPECT_EQ(p.w, 224u);
  EXPECT_EQ(p.h, 252u);
  EXPECT_NEAR(p.x, (1920 - 224) / 2, 4);
  EXPECT_NEAR(p.y, (1080 - 252) / 2, 4);
  EXPECT_EQ(host.display.width, 224u);

  host.placements.clear();
  lib.shown.clear();
  lib.opened.clear();
  lib.files["large.zlk"] = {5, 640, 360};
  Play("large");
  EXPECT_EQ(host.placements.size(), 1u) << "only the movie's own placement";
  EXPECT_EQ(host.display.scaleW, 224u);
  EXPECT_EQ(host.display.offsetX, (640 - 224) / 2);
  EXPECT_EQ(host.display.offsetY, (360 - 252) / 2);
}

}  // namespace
}  // namespace zelkplay
