// The player's loop with a scripted movie and host: pacing, loops, lists, pause and step, skip,
// quit, the controls mask, focus, the window's size and the summary at the end.
#include "src/tools/zelkplay/core/player.h"

#include <gtest/gtest.h>

#include "src/tools/zelkplay/core/options.h"
#include "tools/zelkplay/player_fakes.h"

namespace zelkplay {
namespace {

using testing::FakeClock;
using testing::FakeHost;
using testing::FakeLibrary;
using testing::Shown;

// Runs a whole Player against scripted movies, input and time, then checks what was opened, shown
// and placed. A test registers movies, queues input for set clock times and only then calls Play,
// which parses the command line, builds a Player and returns when its run is over. The library and
// the host share one clock, so the times of shown frames compare directly with those of queued
// input. What the fakes record outlives a run, so a test that plays again clears the records it
// wants to check afresh.
class PlayerLoop : public ::testing::Test {
 protected:
  // Declared before lib and host, which are built from it: members are constructed in this order
  // and destroyed in reverse.
  FakeClock clock;
  FakeLibrary lib{clock};
  FakeHost host{clock};
  // -1 matches no exit code the tests expect, so a Play that stops before Run is noticed.
  int exitCode = -1;

  // The key needs its extension: a plain name such as "m" on the command line is opened as
  // "m.zlk".
  void Movie(const char* file, uint32_t frames, uint32_t w = 320, uint32_t h = 180) {
    lib.files[file] = {frames, w, h};
  }
  // Parses a command line as the player does and plays it.
  void Play(const std::string& commandLine) {
    std::string text = BuildOptionString({"", commandLine, false, nullptr});
    PlayerOptions o;
    // Parse before building the Player: parsing takes the switches out of text, and the names left
    // there are passed on. The null callback means no stored switches for /!. A failed ASSERT
    // leaves only this method, so the calling test goes on.
    ASSERT_TRUE(ParseOptions(text, nullptr, &o)) << commandLine;
    Player player(lib, host, o, text);
    exitCode = player.Run();
  }
  // Frame numbers in the order shown, counted from 1 and repeated for each loop; null takes the
  // frames of all movies.
  std::vector<uint32_t> Frames(const char* file = nullptr) {
    std::vector<uint32_t> f;
    for (const Shown& s : lib.shown)
      if (!file || s.file == file) f.push_back(s.frame);
    return f;
  }
  // The index counts from 0, so frame 3 of a single pass is at 2. at() throws if too few frames
  // were shown instead of reading past the end.
  uint32_t TimeOf(size_t shownIndex) { return lib.shown.at(shownIndex).time; }
};

TEST_F(PlayerLoop, EachFrameOnceAtTheMovieRate) {
  Movie("m.zlk", 10);
  Play("m");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  for (size_t i = 1; i < lib.shown.size(); ++i) {
    // Unsigned on purpose of the check: frame 3 (i = 2) is due at 80 ms, so 81 gives 1 and passes,
    // while 79 wraps to 4294967295 and fails. One comparison thus catches early and late frames.
    uint32_t late = TimeOf(i) - TimeOf(0) - 40 * static_cast<uint32_t>(i);
    EXPECT_LE(late, 1u) << "frame " << i + 1 << " is due 40 ms after the one before";
  }
  EXPECT_EQ(host.titles, std::vector<std::string>{"m - Zelk Video Player"});
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_GT(host.display.rectBlits, 0) << "frames after the first blit their changed rectangles";
}

TEST_F(PlayerLoop, LateConversionsDoNotDelayTheFollowingFrames) {
  Movie("m.zlk", 5);
  lib.convertCostMs = 60;  // each frame takes longer than its 40 ms
  Play("m");
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // Four gaps of pure conversion time make 240 ms; any wait added on top would exceed that.
  EXPECT_EQ(TimeOf(4) - TimeOf(0), 4 * 60u) << "no sleeping while behind";
}

TEST_F(PlayerLoop, LoopCountsAndLists) {
  Movie("m.zlk", 3);
  Play("m /L3");
  EXPECT_EQ(Frames(), (std::vector<uint32_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
  // A single looping movie is opened once with this flag and restarted, while the list below is
  // opened anew on its second pass.
  EXPECT_NE(lib.lastFlags & ZELK_OPEN_LOOPING, 0u);

  lib.shown.clear();
  Movie("a.zlk", 2);
  Movie("b.zlk", 3);
  Play("a , b /L2");
  // opened was not cleared, so it still starts with the one "m.zlk" of the first run, which three
  // loops did not repeat.
  EXPECT_EQ(lib.opened, (std::vector<std::string>{"m.zlk", "a.zlk", "b.zlk", "a.zlk", "b.zlk"}));
  EXPECT_EQ(Frames("a.zlk"), (std::vector<uint32_t>{1, 2, 1, 2}));
  EXPECT_EQ(Frames("b.zlk"), (std::vector<uint32_t>{1, 2, 3, 1, 2, 3}));
}

TEST_F(PlayerLoop, PauseStepAndResume) {
  Movie("m.zlk", 30);
  host.Key(1100, ' ');   // pause
  host.Key(1500, '\r');  // one more frame
  host.Key(1700, '\r');  // and one more
  host.Key(2000, ' ');   // play on
  Play("m");
  std::vector<uint32_t> during;
  for (const Shown& s : lib.shown)
    if (s.time > 1110 && s.time < 2000) during.push_back(s.time);
  ASSERT_EQ(during.size(), 2u) << "each Enter shows exactly one frame";
  // The subtraction is unsigned, so a frame shown before its Enter at 1500 wraps to a huge value
  // and fails as well.
  EXPECT_LE(during[0] - 1500, 46u) << "when it is due: at most a frame time and a sleep later";
  EXPECT_LE(during[1] - 1700, 46u);
  // Stepped frames count as part of the movie: the pause neither drops nor repeats one.
  EXPECT_EQ(Frames().size(), 30u);
  EXPECT_EQ(Frames().back(), 30u);
  // The clock goes on where it stopped: the frames after the pause come at the movie's rate.
  size_t n = lib.shown.size();
  EXPECT_LE(TimeOf(n - 1) - TimeOf(n - 2), 41u);
}

TEST_F(PlayerLoop, SkipQuitAndTheControlsMask) {
  Movie("a.zlk", 50);
  Movie("b.zlk", 4);
  host.Key(1100, '.');
  Play("a b");
  EXPECT_LT(Frames("a.zlk").size(), 5u) << "'.' ends the movie";
  EXPECT_EQ(Frames("b.zlk").size(), 4u) << "and the next one plays";

  // The number after /U is a bit mask: 1 blocks Space, 2 blocks '.', 4 blocks Esc. So 3 = 1 + 2
  // leaves Esc working, and 7 blocks '.' because it contains 2.
  struct {
    const char* disable;
    uint32_t key;
    bool obeyed;
  } cases[] = {{"", 27, true},      {"/U4", 27, false},  {"/U3", 27, true},
               {"/U1", ' ', false}, {"/U2", '.', false}, {"/U7", '.', false}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.disable) + " key " + std::to_string(c.key));
    lib.shown.clear();
    // The last run moved the clock on; without setting it back, the key at 1100 would no longer
    // fall inside the movie.
    clock.now = 1000;
    host.Key(1100, c.key);
    Play(std::string("a ") + c.disable);
    bool cut = Frames().size() < 50;  // Esc and '.' end the movie; Space holds it past the limit
    // With Space ignored, the last of 50 frames is due 49 * 40 = 1960 ms after the first, at about
    // 2960 when starting from 1000. That is above the limit of 1100 + 1960 - 200 = 2860, so the
    // run counts as uncut.
    if (c.key == ' ') cut = !host.destroyed || TimeOf(lib.shown.size() - 1) < 1100 + 49 * 40 - 200;
    EXPECT_EQ(cut, c.obeyed);
  }
}

TEST_F(PlayerLoop, EscEndsTheListAndTheSummaryDescribesTheMovie) {
  Movie("a.zlk", 100);
  Movie("b.zlk", 100);
  host.Key(1400, 27);
  Play("a b /S");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(lib.opened, std::vector<std::string>{"a.zlk"}) << "Esc empties the names list";
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].title, "Zelk Playback Summary");
  EXPECT_EQ(host.boxes[0].kind, Box::Summary);
  // The expected count comes from the frames really shown, so the check does not depend on where
  // exactly Esc cut the movie.
  std::string played = "Total frames played: " + std::to_string(Frames().size()) + "\n";
  EXPECT_NE(host.boxes[0].text.find(played), std::string::npos) << host.boxes[0].text;
  EXPECT_NE(host.boxes[0].text.find("Blitting style: stand-in\n"), std::string::npos);
}

TEST_F(PlayerLoop, NoSummaryWhenNoFrameWasPlayed) {
  Movie("a.zlk", 100);
  host.Key(1000, 27);  // before the first frame
  Play("a /S");
  EXPECT_TRUE(Frames().empty());
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(PlayerLoop, AMovieThatFailsToOpen) {
  // No such movie was registered, so the library refuses to open it.
  Play("missing");
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(lib.opened, std::vector<std::string>{"missing.zlk"});
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].title, "Zelk Error");
  EXPECT_EQ(host.boxes[0].text, "Error opening file.");
  EXPECT_EQ(host.boxes[0].kind, Box::Error);
  EXPECT_TRUE(host.destroyed);
}

TEST_F(PlayerLoop, MoviesInsideFiles) {
  Movie("/self/zelkplay", 1);
  Movie("pack.zlk", 1);
  // An offset with no name before it opens the player's own file; "pack|4096" is a name with an
  // offset and still gets its extension.
  Play(":149504 pack|4096");
  EXPECT_EQ(lib.opened, (std::vector<std::string>{"/self/zelkplay", "pack.zlk"}));
  // Comparing with the flag itself, not with 0, requires all of its bits to be set.
  EXPECT_EQ(lib.openFlags[0] & ZELK_OPEN_START_OFFSET, ZELK_OPEN_START_OFFSET);
  EXPECT_TRUE(host.titles.empty()) << "only plain names set the title";
}

TEST_F(PlayerLoop, FocusPausesOnlyWithJ) {
  Movie("m.zlk", 40);
  host.At(1100, {Event::FocusLost});
  host.At(1600, {Event::FocusGained});
  Play("m /J");
  size_t inGap = 0;
  // Adds 1 for each frame inside the gap; the first 5 ms are left out for a frame already being
  // shown when the focus goes.
  for (const Shown& s : lib.shown) inGap += s.time > 1105 && s.time < 1600;
  EXPECT_EQ(inGap, 0u);
  EXPECT_EQ(Frames().size(), 40u);

  lib.shown.clear();
  // Back to the start time, so that the focus is lost during this run too.
  clock.now = 1000;
  host.At(1100, {Event::FocusLost});
  Play("m");
  EXPECT_EQ(TimeOf(39) - TimeOf(0), 39 * 40u) << "without /J the focus changes nothing";
}

TEST_F(PlayerLoop, WindowPlacementStatisticsLineAndResize) {
  Movie("m.zlk", 3);
  host.At(1050, {Event::Resized, 0, 708, 116});  // half as high: the picture shrinks
  Play("m /Q");
  ASSERT_FALSE(host.placements.empty());
  auto p = host.placements[0];
  // Centred for 320 wide ((1920 - 320) / 2 = 800), then widened to the line's 708 pixels and
  // moved left by half the difference rounded down to a multiple of 4.
  EXPECT_EQ(p.x, 800 - 192);
  // Centred for the picture's 180 lines alone; the 16 lines added for the statistics do not move
  // the window up.
  EXPECT_EQ(p.y, (1080 - 180) / 2);
  EXPECT_EQ(p.w, 708u);
  EXPECT_EQ(p.h, 196u);
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(host.statsText.rfind("Fr: ", 0), 0u);
  EXPECT_EQ(host.statsArea.width, 708);
  EXPECT_EQ(host.statsArea.height, 16);
  // After the resize: 100 lines below the statistics line, 177 wide with the movie's aspect.
  EXPECT_EQ(host.display.scaleW, 177u);
  EXPECT_EQ(host.display.scaleH, 100u);
  EXPECT_EQ(host.display.offsetX, (708 - 177) / 2);
  EXPECT_EQ(host.display.offsetY, 16);
}

TEST_F(PlayerLoop, RequestedSizes) {
  // open is the size the display is opened with, scale the size of the window. -1 fits the screen
  // and keeps the aspect: 1024 x 640 on 1280 x 1024 grows by the smaller of 1.25 and 1.6, to 1280
  // x 800. -2 doubles a side. When the converter doubles, the open size grows too; /W160 changes
  // only the window.
  struct {
    const char* options;
    uint32_t movieW, movieH, screenW, screenH;
    uint32_t openW, openH, scaleW, scaleH, scaleMode;
  } cases[] = {
      {"/W-1 /H-1", 1024, 640, 1280, 1024, 1024, 640, 1280, 800, 0},
      {"/W-1 /H-1", 1024, 640, 1920, 1080, 1024, 640, 1728, 1080, 0},
      {"/H360", 320, 180, 1920, 1080, 320, 360, 320, 360, 1},  // the converter doubles
      {"/W-2 /H-2", 320, 180, 1920, 1080, 640, 360, 640, 360, 4},
      {"/W-2", 320, 180, 1920, 1080, 640, 180, 640, 180, 3},
      {"/W160", 320, 180, 1920, 1080, 320, 180, 160, 180, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.options);
    lib.files.clear();
    Movie("m.zlk", 1, c.movieW, c.movieH);
    host.screen = {c.screenW, c.screenH};
    // Clears what the previous case left, so the sizes checked below come from this run.
    host.display = {};
    Play(std::string("m ") + c.options);
    EXPECT_EQ(host.display.width, c.openW);
    EXPECT_EQ(host.display.height, c.openH);
    EXPECT_EQ(host.placements.back().w, c.scaleW);
    EXPECT_EQ(host.placements.back().h, c.scaleH);
    // The doubling mode sits in bits 28 to 30 of the open flags: here 1 is double height, 3 double
    // width and 4 both.
    EXPECT_EQ((lib.lastFlags >> 28) & 7, c.scaleMode);
  }
}

}  // namespace
}  // namespace zelkplay

namespace zelkplay {
namespace {

TEST(Speakers, RunningIndexStereoPairsAndTheLastTrack) {
  // Speakers are handed out by a running index, whatever the track ids are: 7, 8 and 9 still start
  // at 0. A stereo track takes two. A mono track that comes last gets a second speaker at index 0
  // or 4 here, but not at 3.
  struct {
    std::vector<PlayingTrack> tracks;
    std::vector<std::vector<uint32_t>> speakers;
  } cases[] = {
      {{{0, 1}}, {{0, 1}}},  // one mono track at 0: two speakers
      {{{0, 2}, {1, 1}, {2, 1}}, {{0, 1}, {2}, {3}}},
      {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, {{0}, {1}, {2}, {3}, {4, 5}}},
      {{{7, 1}, {8, 2}, {9, 1}}, {{0}, {1, 2}, {3}}},
  };
  for (auto& c : cases) {
    std::vector<SpeakerRoute> routes = AssignSpeakers(c.tracks);
    ASSERT_EQ(routes.size(), c.speakers.size());
    for (size_t i = 0; i < routes.size(); ++i) {
      EXPECT_EQ(routes[i].trackId, c.tracks[i].id);
      // Only the first count entries of the array belong to the route, so the rest is not
      // compared.
      EXPECT_EQ(std::vector<uint32_t>(routes[i].speakers, routes[i].speakers + routes[i].count),
                c.speakers[i]);
    }
  }
}

TEST_F(PlayerLoop, SpeakersAreAssignedOnlyForSoundOutput2) {
  Movie("m.zlk", 1);
  lib.tracks = {{3, 2}, {5, 1}};
  Play("m /Z1");
  // This must hold before the second run, as routed is not cleared: the two routes below then come
  // from /Z2 alone.
  EXPECT_TRUE(lib.routed.empty());
  Play("m /Z2");
  ASSERT_EQ(lib.routed.size(), 2u);
  EXPECT_EQ(lib.routed[1].trackId, 5u);
  // Track 3 is stereo and takes speakers 0 and 1, so track 5 starts at 2.
  EXPECT_EQ(lib.routed[1].speakers[0], 2u);
}

}  // namespace
}  // namespace zelkplay
