// The new-version offer: the dates it compares, when it is made, what Yes and No do, and the
// movies it is never made for.
#include "src/tools/zelkplay/core/versioncheck.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zelkplay {
namespace {

TEST(VersionCheckDates, PlainArithmeticOnTheCalendar) {
  struct Case {
    Date today;
    const char* twoMonths;
    const char* week;
  };
  const Case cases[] = {
      {{2012, 6, 4}, "2012-04-04", "2012-05-27"},   {{2012, 6, 5}, "2012-04-05", "2012-05-28"},
      {{2013, 1, 3}, "2012-11-03", "2012-12-26"},   {{2013, 2, 28}, "2012-12-28", "2013-02-21"},
      {{2013, 3, 7}, "2013-01-07", "2013-02-30"},   {{2013, 3, 8}, "2013-01-08", "2013-03-01"},
      {{2012, 12, 31}, "2012-10-31", "2012-12-24"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwoMonthsBack(c.today), c.twoMonths) << DateText(c.today);
    EXPECT_EQ(WeekBack(c.today), c.week) << DateText(c.today);
  }
}

class MemorySettings final : public Settings {
 public:
  bool Read(const char* name, std::string* value, const std::string& fallback,
            size_t size) override {
    auto it = values.find(name);
    bool ok = it != values.end() && it->second.size() + 1 <= size;
    *value = ok ? it->second : fallback;
    return ok;
  }
  bool Write(const char* name, const std::string& value) override {
    values[name] = value;
    writes.push_back(value);
    return true;
  }
  std::map<std::string, std::string> values;
  std::vector<std::string> writes;
};

struct Offer {
  MemorySettings settings;
  int asked = 0;
  std::vector<std::string> opened;
  std::vector<uint32_t> slept;

  bool Run(Date today, bool yes, bool win64 = false) {
    VersionCheckServices s;
    s.today = today;
    s.settings = &settings;
    s.win64 = win64;
    s.ask = [&](const char* title, const char* text) {
      ++asked;
      EXPECT_STREQ(title, "New version check...");
      EXPECT_STREQ(text, kVersionCheckText);
      return yes;
    };
    s.openBrowser = [&](const std::string& a) { opened.push_back(a); };
    s.sleep = [&](uint32_t ms) { slept.push_back(ms); };
    return OfferVersionCheck(s);
  }
};

TEST(VersionCheckOffer, WhenItIsMade) {
  struct Case {
    Date today;
    const char* lastCheck;  // null: never checked
    bool asked;
  };
  const Case cases[] = {
      {{2012, 6, 4}, nullptr, false},        // two months back is the build date itself
      {{2012, 6, 5}, nullptr, true},         // from then on the last check date decides
      {{2012, 6, 5}, "2012-06-01", false},   // four days old
      {{2013, 5, 20}, "2013-05-14", false},  // six days old
      {{2013, 5, 20}, "2013-05-13", false},  // exactly a week old
      {{2013, 5, 20}, "2013-05-12", true},   // eight days old
      {{2013, 1, 3}, "2012-12-26", false},   // the week-old date is in the previous year
      {{2013, 1, 3}, "2012-12-25", true},
      {{2013, 1, 3}, "garbage-date", false},  // compared byte-wise: letters sort after digits
      {{2013, 1, 3}, "2012-04-04-and-far-too-long", true},  // does not fit: the default
  };
  for (const Case& c : cases) {
    Offer o;
    if (c.lastCheck) o.settings.values[kLastVersionCheckDate] = c.lastCheck;
    EXPECT_FALSE(o.Run(c.today, false));
    EXPECT_EQ(o.asked, c.asked ? 1 : 0)
        << DateText(c.today) << " " << (c.lastCheck ? c.lastCheck : "-");
    EXPECT_EQ(o.settings.writes.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(o.settings.values[kLastVersionCheckDate], DateText(c.today));
    }
    EXPECT_TRUE(o.opened.empty());
  }
}

TEST(VersionCheckOffer, YesOpensTheVersionPageAndWritesTheDateAgain) {
  for (bool win64 : {false, true}) {
    Offer o;
    EXPECT_TRUE(o.Run({2014, 7, 9}, true, win64));
    ASSERT_EQ(o.opened.size(), 1u);
    EXPECT_EQ(o.opened[0], std::string(kWebSite) + (win64 ? "/scripts/zelkver.asp?win64&ver=1.99p"
                                                          : "/scripts/zelkver.asp?ver=1.99p"));
    EXPECT_EQ(o.slept, std::vector<uint32_t>{250});
    EXPECT_EQ(o.settings.writes, (std::vector<std::string>{"2014-07-09", "2014-07-09"}));
  }
}

TEST(VersionCheckOffer, NeverForAMovieAttachedToTheProgram) {
  EXPECT_TRUE(NamesAllowVersionCheck("a.zlk b|100"));
  EXPECT_FALSE(NamesAllowVersionCheck(":149504 "));
  EXPECT_FALSE(NamesAllowVersionCheck("a.zlk :2000"));
}

}  // namespace
}  // namespace zelkplay
