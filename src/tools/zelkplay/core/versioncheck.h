// The offer to look for a newer version of the player, made when it runs as part of the
// installed tool suite and the last offer is more than a week old (and the build itself more than
// two months). Dates are local calendar dates, compared as "YYYY-MM-DD" texts.
#ifndef ZELKPLAY_CORE_VERSIONCHECK_H
#define ZELKPLAY_CORE_VERSIONCHECK_H

#include <cstdint>
#include <functional>
#include <string>

#include "src/tools/zelkplay/core/settings.h"

namespace zelkplay {

constexpr char kBuildDate[] = "2012-04-04";
constexpr char kWebSite[] = "https://zelk.example.org";
constexpr char kVersionCheckTitle[] = "New version check...";
constexpr char kVersionCheckText[] =
    "It's been a while since you checked for a more recent Zelk version.\n\nWould you like to "
    "check for a newer version of Zelk on the Internet?\n\nIf you choose to check for a new "
    "version, Zelk will close to allow the update to install.";
// The page that the closing splash opens when clicked.
constexpr char kSplashQuery[] = "from=zelkplay&ver=1.99p";

struct Date {
  int year = 0, month = 0, day = 0;
};

// "%04i-%02i-%02i".
std::string DateText(Date d);
// Two months back by plain arithmetic on year and month; the day unchanged.
std::string TwoMonthsBack(Date today);
// One week back: day - 7 above the 7th, else day + 23 of the previous month.
std::string WeekBack(Date today);

// The address that the offer opens; win64 when a 32-bit player runs on 64-bit Windows.
std::string VersionCheckAddress(bool win64);
// The product page that the closing splash opens.
std::string SplashAddress();

// What the offer needs from the system.
struct VersionCheckServices {
  Date today;
  Settings* settings = nullptr;
  bool win64 = false;
  // Asks a Yes/No question; true for Yes.
  std::function<bool(const char* title, const char* text)> ask;
  std::function<void(const std::string& address)> openBrowser;
  std::function<void(uint32_t ms)> sleep;
};

// The offer is made only for movies named from outside: none of `names` (the option string's
// names) is a movie attached to the program file.
bool NamesAllowVersionCheck(const std::string& names);

// Makes the offer when it is due; true when the user accepted and the browser was opened (the
// player then closes without playing).
bool OfferVersionCheck(const VersionCheckServices& s);

}  // namespace zelkplay

#endif
