// The option string: every switch, defaults, the removal rule, stored + command-line joins, the
// name forms and the 512-character buffer.
#include "src/tools/zelkplay/core/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "src/tools/zelkplay/core/commandline.h"
#include "src/tools/zelkplay/core/moviename.h"
#include "src/tools/zelkplay/core/optionstring.h"

namespace zelkplay {

// GoogleTest calls this to print the options when a comparison fails. It finds the function
// through the type's namespace, so it must stay outside the unnamed namespace below. Two values
// that differ only in a field not printed here, such as showSummary, look alike in the output. The
// hex setting sticks to the stream, hence the std::dec before the style.
void PrintTo(const PlayerOptions& o, std::ostream* os) {
  *os << "loop " << o.loopCount << " rate " << o.frameRate << "/" << o.frameRateDiv << " tracks "
      << o.trackCount << " z " << o.soundSystem << " x,y " << o.x << "," << o.y << " w " << o.width
      << "/" << o.widthDiv << " h " << o.height << "/" << o.heightDiv << " open 0x" << std::hex
      << o.openFlags << " convert 0x" << o.convertFlags << " display 0x" << o.displayFlags
      << std::dec << " style " << o.windowStyle;
}

namespace {

// One row: the two texts to join, a function that turns default options into the expected ones,
// and the text that should be left once the switches are taken out. Where names is null, expect is
// not called and may be null as well.
struct Case {
  const char* stored;
  const char* commandLine;
  std::function<void(PlayerOptions&)> expect;  // changes from the defaults
  const char* names;                           // null: the help text is due
};

// Numbers with a fraction become exact ratios: /F29.97 gives 2997/100, /F2.5;2 gives 5/2 over 2,
// which is 5/4, and /W640.5 gives 1281/2. A loop count too large for 31 bits stops at 2147483647,
// and a rate divisor of 0 is taken as 1. For the switch /-X the order counts: in "m /L3 ~" joined
// with "/-L /L2" the stored 3 is removed and the later 2 stays.
const Case kCases[] = {
    {"", "m", [](PlayerOptions&) {}, "m"},
    {"", "m /P", [](PlayerOptions& o) { o.openFlags = 0x2000; }, "m"},
    {"", "/p m", [](PlayerOptions& o) { o.openFlags = 0x2000; }, " m"},
    {"", "m /L", [](PlayerOptions& o) { o.loopCount = 0; }, "m"},
    {"", "m /L5", [](PlayerOptions& o) { o.loopCount = 5; }, "m"},
    {"", "m /Lx", nullptr, nullptr},
    {"", "m /L99999999999", [](PlayerOptions& o) { o.loopCount = 2147483647; }, "m"},
    {"", "m /F29.97",
     [](PlayerOptions& o) { o.frameRate = 2997, o.frameRateDiv = 100, o.openFlags = 0x1000; }, "m"},
    {"", "m /F30000;1001",
     [](PlayerOptions& o) { o.frameRate = 30000, o.frameRateDiv = 1001, o.openFlags = 0x1000; },
     "m"},
    {"", "m /F2.5;2",
     [](PlayerOptions& o) { o.frameRate = 5, o.frameRateDiv = 4, o.openFlags = 0x1000; }, "m"},
    {"", "m /F",
     [](PlayerOptions& o) { o.frameRate = 0, o.frameRateDiv = 0, o.openFlags = 0x1000; }, "m"},
    {"", "m /F-2",
     [](PlayerOptions& o) {
       // A negative rate is kept as its unsigned wrap, 4294967294, and not rejected.
       o.frameRate = static_cast<uint32_t>(-2), o.frameRateDiv = 1, o.openFlags = 0x1000;
     },
     "m"},
    {"", "m /F25;0",
     [](PlayerOptions& o) { o.frameRate = 25, o.frameRateDiv = 1, o.openFlags = 0x1000; }, "m"},
    {"", "m /T1,2,3",
     [](PlayerOptions& o) {
       // /T sets its open flag even when it lists no number, as the /Tnone row shows: the flag is
       // there with a count of 0.
       o.trackCount = 3, o.trackIds[0] = 1, o.trackIds[1] = 2, o.trackIds[2] = 3;
       o.openFlags = 0x4000;
     },
     "m"},
    {"", "m /T1;2;3;4;5;6;7;8;9;10",
     [](PlayerOptions& o) {
       // Ten ids are given and the first eight are kept; the rest are dropped without an error.
       o.trackCount = 8;
       for (uint32_t i = 0; i < 8; ++i) o.trackIds[i] = i + 1;
       o.openFlags = 0x4000;
     },
     "m"},
    {"", "m /Tnone", [](PlayerOptions& o) { o.openFlags = 0x4000; }, "m"},
    {"", "m /T\"4 5\"",
     [](PlayerOptions& o) {
       o.trackCount = 2, o.trackIds[0] = 4, o.trackIds[1] = 5, o.openFlags = 0x4000;
     },
     "m"},
    {"", "m /Z2 /S", [](PlayerOptions& o) { o.soundSystem = 2, o.showSummary = true; }, "m"},
    {"", "m /X10 /Y-20", [](PlayerOptions& o) { o.x = 10, o.y = -20; }, "m"},
    {"", "m /W-2", [](PlayerOptions& o) { o.width = -2, o.widthDiv = 1; }, "m"},
    {"", "m /W-1 /H-1",
     [](PlayerOptions& o) { o.width = o.height = -1, o.widthDiv = o.heightDiv = 1; }, "m"},
    {"", "m /W640.5 /H360",
     [](PlayerOptions& o) { o.width = 1281, o.widthDiv = 2, o.height = 360; }, "m"},
    {"", "m /R", [](PlayerOptions& o) { o.blackBackground = true, o.windowStyle = 2; }, "m"},
    {"", "m /I101", [](PlayerOptions& o) { o.windowStyle = 1, o.alwaysOnTop = true; }, "m"},
    {"", "m /I101 /R",
     [](PlayerOptions& o) { o.windowStyle = 2, o.alwaysOnTop = true, o.blackBackground = true; },
     "m"},
    {"", "m /C /G /K /N /Q /J",
     [](PlayerOptions& o) {
       o.hideCursor = true, o.showStats = true, o.noPauseOnFocusLoss = false;
       o.openFlags = 0x200000 | 0x8000000 | 0x80000;
     },
     "m"},
    {"", "m /M1000 /E65536",
     [](PlayerOptions& o) {
       // Both switches store a value and also set an open flag. In the row after this one, /M0 and
       // /E-1 leave the value and the flag at their defaults.
       o.simulateRate = 1000, o.ioBufferSize = 65536, o.openFlags = 0x400000 | 0x1000000;
     },
     "m"},
    {"", "m /M0 /E-1", [](PlayerOptions&) {}, "m"},
    {"", "m /U7", [](PlayerOptions& o) { o.disableControls = 7; }, "m"},
    {"", "m /A1104",
     [](PlayerOptions& o) {
       // The last digit goes into the bits from 28 up, 4 here. The next row's 9 is capped at 7.
       o.openFlags = 0x100000 | 0x20000 | (4u << 28), o.convertFlags = 0x100800;
     },
     "m"},
    {"", "m /A9", [](PlayerOptions& o) { o.openFlags = 7u << 28; }, "m"},
    {"", "m /D208",
     [](PlayerOptions& o) {
       o.displayFlags = 0x800000, o.displayWidth = 640, o.displayHeight = 480;
       o.displayDepth = 32, o.displayMode = 208;
     },
     "m"},
    {"", "m /D14 /D700", [](PlayerOptions&) {}, nullptr},  // the second /D is left over
    {"", "m /D14", [](PlayerOptions&) {}, "m"},
    {"", "m /B2 /#123", [](PlayerOptions& o) { o.displayFlags = 2, o.parentWindow = 123; }, "m"},
    {"", "m /+\"zone list\"", [](PlayerOptions& o) { o.profilerText = "zone list"; }, "m"},
    // Stored options, then the command line with no separator; /-X cancels stored switches.
    {":149504 /l /p /k~~~~", "",
     [](PlayerOptions& o) { o.loopCount = 0, o.openFlags = 0x2000 | 0x8000000; }, ":149504"},
    {":149504 /l /p /k~~~~", "/-l", [](PlayerOptions& o) { o.openFlags = 0x2000 | 0x8000000; },
     ":149504"},
    {":149504 /l /p /k~~~~", " /-p",
     [](PlayerOptions& o) { o.loopCount = 0, o.openFlags = 0x8000000; }, ":149504"},
    {"m /L3 ~", "/-L /L2", [](PlayerOptions& o) { o.loopCount = 2; }, "m"},
    {"m /T\"1 2\" /S~", " /-t", [](PlayerOptions& o) { o.showSummary = true; }, "m"},
    {"m /S~", " /-", [](PlayerOptions& o) { o.showSummary = true; }, "m"},
    {"m /S~", " /- /Q", [](PlayerOptions& o) { o.showSummary = o.showStats = true; }, "m"},
    // Leftovers and empty lists show the help text.
    {"", "", nullptr, nullptr},
    {"", "/S", nullptr, nullptr},
    {"", "m /Y", nullptr, nullptr},
    {"", "m /V", nullptr, nullptr},
};

TEST(PlayerOptions, EverySwitchAsTheTableSays) {
  for (const Case& c : kCases) {
    // Names the row in any failure below, since all rows share the same lines of code.
    SCOPED_TRACE(std::string(c.stored) + "|" + c.commandLine);
    OptionSources sources{c.stored, c.commandLine, false, nullptr};
    std::string text = BuildOptionString(sources);
    PlayerOptions parsed;
    // The text is changed in place: a switch that is understood is cut out, and what remains
    // should be the movie names. The result is false when no name is left or when a switch
    // remains, as in "m /V".
    bool ok = ParseOptions(text, nullptr, &parsed);
    ASSERT_EQ(ok, c.names != nullptr) << "left: " << text;
    if (!ok) continue;
    PlayerOptions expected;
    c.expect(expected);
    EXPECT_EQ(parsed, expected);
    // Cutting out a switch leaves the blanks around it, so "/p m" leaves " m". Both sides are
    // trimmed because the number of blanks does not matter.
    EXPECT_EQ(Trim(text), Trim(c.names));
  }
}

TEST(PlayerOptions, QuickPlayTextIsSearchedByTheOtherSwitches) {
  std::string text = "m /!";
  PlayerOptions o;
  // The callback supplies the text that /! stands for, and its switches then count as if typed.
  // Its leading blank keeps the first of them apart from what comes before. The other tests pass
  // null, as their texts hold no /!.
  ASSERT_TRUE(ParseOptions(
      text, [] { return std::string(" /S /L4"); }, &o));
  EXPECT_TRUE(o.showSummary);
  EXPECT_EQ(o.loopCount, 4u);
}

TEST(PlayerOptions, TheOptionStringHoldsAtMost511Characters) {
  OptionSources s{std::string(300, 'a') + "~" + std::string(50, 'b'), std::string(300, 'c'), false,
                  nullptr};
  std::string text = BuildOptionString(s);
  // The stored part ends at the ~, so the b's are dropped and 300 characters remain. That leaves
  // 511 - 300 = 211 places for the command line, and the rest of its 300 is cut off.
  EXPECT_EQ(text, std::string(300, 'a') + std::string(211, 'c'));
  // In screensaver mode the command line is not appended.
  s.screensaver = true;
  EXPECT_EQ(BuildOptionString(s), std::string(300, 'a'));
}

TEST(MovieNames, TakenOneByOne) {
  // A comma between blanks separates names, but inside a word it belongs to the name. Quotes keep
  // blanks together only when they are closed, and a control character counts as blank.
  struct {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {
      {"a.zlk , b.zlk", {"a.zlk", "b.zlk"}},
      {"  \"my movie\" next\t", {"my movie", "next"}},
      {"\"unclosed name", {"\"unclosed", "name"}},
      {"one,two", {"one,two"}},
      {" \x01 ", {}},
  };
  for (auto& c : cases) {
    std::string list = c.list;
    std::vector<std::string> got;
    // TakeName removes the name it returns from the list, and an empty result means that none is
    // left, which ends the loop.
    for (std::string n = TakeName(list); !n.empty(); n = TakeName(list)) got.push_back(n);
    EXPECT_EQ(got, c.names) << c.list;
  }
}

TEST(MovieNames, FormsAndTheExtensionRule) {
  // The extension is added only if the last path part has no dot, so the dot in dir.x does not
  // count. A colon followed by digits is an offset in the program itself, while :abc is an
  // ordinary name. The last offset is beyond 32 bits and has to come through whole.
  struct {
    const char* name;
    MovieName::Form form;
    const char* file;
    uint64_t offset;
  } cases[] = {
      {"movie", MovieName::Plain, "movie.zlk", 0},
      {"movie.bin", MovieName::Plain, "movie.bin", 0},
      {"dir.x\\movie", MovieName::Plain, "dir.x\\movie.zlk", 0},
      {"C:movie", MovieName::Plain, "C:movie.zlk", 0},
      {":149504", MovieName::InProgram, "", 149504},
      {":abc", MovieName::Plain, ":abc.zlk", 0},
      {"pack|1234", MovieName::InFile, "pack.zlk", 1234},
      {"pack.dat|99999999999", MovieName::InFile, "pack.dat", 99999999999ull},
  };
  for (auto& c : cases) {
    MovieName m = ResolveMovieName(c.name);
    EXPECT_EQ(m.form, c.form) << c.name;
    EXPECT_EQ(m.file, c.file) << c.name;
    EXPECT_EQ(m.offset, c.offset) << c.name;
    // Both forms with an offset ask for the open flag 0x20; a plain name asks for none.
    EXPECT_EQ(m.openFlags, c.form == MovieName::Plain ? 0u : 0x20u) << c.name;
  }
  EXPECT_EQ(WindowTitleFor("C:\\films\\movie.zlk"), "movie.zlk - Zelk Video Player");
}

TEST(CommandLine, FileNamesKeepTheirSlashesOutOfTheSwitches) {
  // Tells a path that starts with a slash from a switch. Without it "/films/my movie.zlk" would be
  // read as switches.
  auto isName = [](const std::string& a) { return a.rfind("/films", 0) == 0; };
  std::string line = JoinArguments({"/films/my movie.zlk", "/S", "sub/b", "/L3/Q"}, isName);
  // Slashes in names become backslashes so that the parser does not take them for switches, and a
  // name with a blank is quoted. "sub/b" is changed although isName denies it, as it does not
  // start with a slash. Joined switches such as /L3/Q stay as they are.
  EXPECT_EQ(line, "\"\\films\\my movie.zlk\" /S sub\\b /L3/Q");
  PlayerOptions o;
  // Has to come before TakeName: it takes the switches out of the line, so that only the two names
  // are left to take.
  ASSERT_TRUE(ParseOptions(line, nullptr, &o));
  EXPECT_TRUE(o.showSummary && o.showStats);
  EXPECT_EQ(o.loopCount, 3u);
  std::string first = TakeName(line);
  // PosixFileName turns the backslashes back, so the path given at the start comes out again after
  // the round trip.
  EXPECT_EQ(PosixFileName(ResolveMovieName(first).file), "/films/my movie.zlk");
  EXPECT_EQ(PosixFileName(ResolveMovieName(TakeName(line)).file), "sub/b.zlk");
}

}  // namespace
}  // namespace zelkplay
