/*
 * Decides whether the new-version offer is due and makes it through the callbacks it is given.
 * Zero-padded year-month-day texts sort in date order, so the limits are compared as strings. The
 * stored date of the last offer is what spaces the offers out.
 */
#include "src/tools/zelkplay/core/versioncheck.h"

#include <cstdio>

#include "src/tools/zelkplay/core/moviename.h"
#include "src/tools/zelkplay/core/optionstring.h"

namespace zelkplay {

std::string DateText(Date d) {
  char text[48];
  std::snprintf(text, sizeof text, "%04i-%02i-%02i", d.year, d.month, d.day);
  return text;
}

// January 31 becomes November 31 of the year before; such a day is harmless, as the text is only
// compared.
std::string TwoMonthsBack(Date d) {
  d.month -= 2;
  if (d.month < 1) {
    d.month += 12;
    d.year -= 1;
  }
  return DateText(d);
}

// March 3 becomes February 26: 23 is added as if each month had 30 days.
std::string WeekBack(Date d) {
  if (d.day > 7) {
    d.day -= 7;
  } else {
    d.day += 23;
    d.month -= 1;
    if (d.month < 1) {
      d.month = 12;
      d.year -= 1;
    }
  }
  return DateText(d);
}

std::string VersionCheckAddress(bool win64) {
  return std::string(kWebSite) + "/scripts/zelkver.asp?" + (win64 ? "win64&" : "") + "ver=1.99p";
}

std::string SplashAddress() {
  return std::string(kWebSite) + "/?" + kSplashQuery;
}

bool NamesAllowVersionCheck(const std::string& names) {
  std::string list = names;
  for (std::string name = TakeName(list); !name.empty(); name = TakeName(list))
    if (ResolveMovieName(name).form == MovieName::InProgram) return false;
  return true;
}

bool OfferVersionCheck(const VersionCheckServices& s) {
  if (std::string(kBuildDate) >= TwoMonthsBack(s.today)) return false;
  std::string last;
  // With no stored date the build date stands in. The test above has shown it to be more than two
  // months old, so the offer is then due.
  s.settings->Read(kLastVersionCheckDate, &last, kBuildDate, 15);
  if (last >= WeekBack(s.today)) return false;
  const std::string today = DateText(s.today);
  // Stored before the question is asked, so that a No also puts off the next offer.
  s.settings->Write(kLastVersionCheckDate, today);
  if (!s.ask(kVersionCheckTitle, kVersionCheckText)) return false;
  s.openBrowser(VersionCheckAddress(s.win64));
  s.sleep(250);
  s.settings->Write(kLastVersionCheckDate, today);
  return true;
}

}  // namespace zelkplay
