// The settings files: where they are, the order they are read in, the size limit, writing to the
// user's file, and the quick-play switches that /! appends.
#include "src/tools/zelkplay/core/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "src/tools/zelkplay/core/options.h"

namespace zelkplay {
namespace {

namespace fs = std::filesystem;

// Covers the settings from file paths through text to stored values. SettingsFiles lists the paths
// in order of precedence, IniValue and IniWithValue read and change the text of one file, and the
// object from IniSettings combines files so that the first one holding a key wins. The last test
// feeds a stored value back into option parsing. Tests that need real files work in a temporary
// folder of their own.
TEST(SettingsFiles, UserFolderFirstThenEverySystemFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> files;
  };
  // The user's file comes first and is left out when there is no HOME to derive it from. In
  // "/a:rel:/b" the relative entry is dropped and the others keep their order.
  const Case cases[] = {
      {{{"HOME", "/home/u"}}, {"/home/u/.config/zelk/zelkplay.ini", "/etc/xdg/zelk/zelkplay.ini"}},
      {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_CONFIG_DIRS", "/a:rel:/b"}},
       {"/cfg/zelk/zelkplay.ini", "/a/zelk/zelkplay.ini", "/b/zelk/zelkplay.ini"}},
      // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
      {{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "rel"}},
       {"/h/.config/zelk/zelkplay.ini", "/etc/xdg/zelk/zelkplay.ini"}},
      {{}, {"/etc/xdg/zelk/zelkplay.ini"}},
  };
  for (const Case& c : cases) {
    // Behaves like getenv: null for an unset name. The pointer refers to a string inside c.env,
    // which outlives the call.
    auto env = [&](const char* n) -> const char* {
      auto it = c.env.find(n);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(SettingsFiles(env), c.files);
  }
}

TEST(IniText, ValuesOfTheSectionOnly) {
  // Decoys surround the real value: the same key before any section, in another section and in a
  // comment line. The real one differs in case, has spaces around the section name, key and value,
  // and ends in a carriage return, none of which may reach the result.
  const std::string text =
      "ZelkQuickPlay=outside\n[Other]\nZelkQuickPlay=other\n[ reelworks ]\r\n; ZelkQuickPlay=c\n"
      "  zelkquickplay =  /L2 /S \r\nLastVersionCheckDate=2012-05-01\n[Reelworks]\nX=1\n";
  EXPECT_EQ(IniValue(text, kSettingsSection, kQuickPlay), "/L2 /S");
  EXPECT_EQ(IniValue(text, kSettingsSection, kLastVersionCheckDate), "2012-05-01");
  EXPECT_EQ(IniValue(text, kSettingsSection, "Missing"), std::nullopt);
  EXPECT_EQ(IniValue("", kSettingsSection, kQuickPlay), std::nullopt);
}

TEST(IniText, WritingReplacesOrAddsAndKeepsTheRest) {
  struct Case {
    const char* before;
    const char* after;
  };
  // A missing section goes at the end after a blank line, and an unfinished last line is ended
  // first. An existing key is replaced in place. A new key goes after the section's last entry,
  // before the blank line that separates it from [B].
  const Case cases[] = {
      {"", "[Reelworks]\nZelkQuickPlay=/S\n"},
      {"[A]\nx=1", "[A]\nx=1\n\n[Reelworks]\nZelkQuickPlay=/S\n"},
      {"[Reelworks]\nZelkQuickPlay=/L\nY=2\n[B]\nz=3\n",
       "[Reelworks]\nZelkQuickPlay=/S\nY=2\n[B]\nz=3\n"},
      {"[Reelworks]\nY=2\n\n[B]\nz=3\n", "[Reelworks]\nY=2\nZelkQuickPlay=/S\n\n[B]\nz=3\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IniWithValue(c.before, kSettingsSection, kQuickPlay, "/S"), c.after) << c.before;
}

class SettingsStores : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("zelkplay-settings-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    user_ = (dir_ / "user/zelk/zelkplay.ini").string();
    system_ = (dir_ / "sys/zelk/zelkplay.ini").string();
    // Only the system folder is made here; the user's is left out so that the write test shows
    // that Write creates it.
    fs::create_directories(dir_ / "sys/zelk");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // test reads it.
    std::ofstream(path) << text;
  }
  std::unique_ptr<Settings> Stores() { return IniSettings({user_, system_}); }

  fs::path dir_;
  std::string user_, system_;
};

TEST_F(SettingsStores, ReadsTheUserFileFirstThenTheSystemFile) {
  Put(system_, "[Reelworks]\nZelkQuickPlay=/system\nLastVersionCheckDate=2013-01-01\n");
  Put(user_, "[Reelworks]\nZelkQuickPlay=/user\n");
  std::string v;
  EXPECT_TRUE(Stores()->Read(kQuickPlay, &v, "", 256));
  EXPECT_EQ(v, "/user");
  // The user's file exists but lacks this key, so the search goes on to the system file before the
  // default is considered.
  EXPECT_TRUE(Stores()->Read(kLastVersionCheckDate, &v, "2012-04-04", 15));
  EXPECT_EQ(v, "2013-01-01");
  // A failed read still sets v, replacing the value left by the read before.
  EXPECT_FALSE(Stores()->Read("Missing", &v, "default", 15));
  EXPECT_EQ(v, "default");
}

TEST_F(SettingsStores, AValueThatDoesNotFitGivesTheDefault) {
  // The limit counts a terminator: with 256, a value of 255 characters fits and one of 256 does
  // not. A value that is too long is not cut short but gives the default.
  Put(user_, "[Reelworks]\nZelkQuickPlay=" + std::string(255, 'a') +
                 "\nLong=" + std::string(256, 'b') + "\n");
  std::string v;
  EXPECT_TRUE(Stores()->Read(kQuickPlay, &v, "", 256));
  EXPECT_EQ(v.size(), 255u);
  EXPECT_FALSE(Stores()->Read("Long", &v, "d", 256));
  EXPECT_EQ(v, "d");
}

TEST_F(SettingsStores, WritesGoToTheUserFileWhichIsMadeWhenMissing) {
  Put(system_, "[Reelworks]\nLastVersionCheckDate=2013-01-01\n");
  auto stores = Stores();
  EXPECT_TRUE(stores->Write(kLastVersionCheckDate, "2014-02-03"));
  EXPECT_TRUE(stores->Write(kQuickPlay, "/S"));
  std::string v;
  EXPECT_TRUE(stores->Read(kLastVersionCheckDate, &v, "", 15));
  // The system file still says 2013, so this also shows that the written user file takes
  // precedence.
  EXPECT_EQ(v, "2014-02-03");
  std::ifstream sys(system_);
  std::string systemText((std::istreambuf_iterator<char>(sys)), {});
  EXPECT_EQ(systemText, "[Reelworks]\nLastVersionCheckDate=2013-01-01\n");
  // A value on more than one line cannot be kept in the file.
  EXPECT_FALSE(stores->Write(kQuickPlay, "/S\n[Other]"));
}

TEST_F(SettingsStores, QuickPlayAppendsTheStoredSwitches) {
  struct Case {
    const char* stored;  // null: no setting
    const char* commandLine;
    uint32_t loopCount;
    bool summary;
    const char* names;  // null: the help text is due
  };
  const Case cases[] = {
      {nullptr, "m /!", 1, false, "m"},
      {"/L2 /S", "m /!", 2, true, "m"},
      {"/L2 /S", "m", 1, false, "m"},
      // Appended directly, with no separator: the stored text continues the last name.
      {"x /S", "m/!", 1, true, "mx"},
      {"/V", "m /!", 1, false, nullptr},
  };
  for (const Case& c : cases) {
    // Removes the previous case's file; otherwise the case with a null setting would read old
    // switches.
    fs::remove_all(dir_ / "user");
    if (c.stored) Put(user_, std::string("[Reelworks]\nZelkQuickPlay=") + c.stored + "\n");
    auto stores = Stores();
    OptionSources sources;
    sources.commandLine = c.commandLine;
    std::string text = BuildOptionString(sources);
    PlayerOptions o;
    bool ok = ParseOptions(
        text, [&] { return QuickPlaySwitches(*stores); }, &o);
    ASSERT_EQ(ok, c.names != nullptr) << c.commandLine << " + " << (c.stored ? c.stored : "");
    if (!ok) continue;
    EXPECT_EQ(o.loopCount, c.loopCount);
    EXPECT_EQ(o.showSummary, c.summary);
    // Parsing leaves the names with blanks behind them, which are cut off here. If text were all
    // blanks, npos + 1 would wrap to 0 and give an empty string.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.names);
  }
}

}  // namespace
}  // namespace zelkplay
