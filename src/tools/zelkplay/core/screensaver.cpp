/*
 * Turns screensaver arguments into a request and applies the player options such a run needs. The
 * Linux parser takes out the window options and passes the rest on in order; the Windows one
 * derives a mode from the module name and the first switch. MotionWatch separately counts mouse
 * movements until a run should end.
 */
#include "src/tools/zelkplay/core/screensaver.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace zelkplay {
namespace {

// A window id in decimal or 0x hex; 0 when it is not one.
uint64_t WindowId(const std::string& text) {
  // strtoull accepts a minus sign and wraps the value, so "-1" would become a huge id. errno is
  // cleared first because it is the sign of overflow afterwards.
  if (text.empty() || text[0] == '-') return 0;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0' ? v : 0;
}

// The option name without its one or two leading dashes; empty when it has none.
std::string OptionName(const std::string& a) {
  if (a.size() > 2 && a[0] == '-' && a[1] == '-') return a.substr(2);
  if (a.size() > 1 && a[0] == '-') return a.substr(1);
  return {};
}

}  // namespace

ScreensaverRequest ParseScreensaverArgs(const std::vector<std::string>& args,
                                        const char* xscreensaverWindow) {
  ScreensaverRequest r;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = OptionName(args[i]);
    if (name == "root") {
      r.kind = ScreensaverRequest::Root;
      r.windowId = xscreensaverWindow ? WindowId(xscreensaverWindow) : 0;
    } else if (name == "window") {
      r.kind = ScreensaverRequest::OwnWindow;
    } else if (name == "window-id" || name.rfind("window-id=", 0) == 0) {
      // The name "window-id=" is 10 characters long, so "window-id=0x1a" yields "0x1a". Without
      // "=" the next argument is consumed, which keeps it out of rest; a missing or zero id ends
      // parsing with Bad.
      std::string id = name.size() > 9 ? name.substr(10) : i + 1 < args.size() ? args[++i] : "";
      r.windowId = WindowId(id);
      r.kind = r.windowId ? ScreensaverRequest::GivenWindow : ScreensaverRequest::Bad;
      if (!r.windowId) return r;
    } else {
      r.rest.push_back(args[i]);
    }
  }
  return r;
}

WindowsScreensaver WindowsScreensaverMode(const std::string& moduleName,
                                          const std::string& commandLine) {
  WindowsScreensaver r;
  std::string name = moduleName;
  if (!name.empty() && name.back() == '"') name.pop_back();
  if (name.size() <= 4) return r;
  std::string tail = name.substr(name.size() - 3);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (tail != "scr") return r;
  r.screensaver = true;
  size_t at = commandLine.find_first_of("/-");
  if (at == std::string::npos || at + 1 >= commandLine.size()) {
    r.mode = 1;
    return r;
  }
  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(commandLine[at + 1])));
  if (letter == 'c') {
    r.mode = 3;
  } else if (letter == 's') {
    r.mode = 2;
  } else if (letter == 'p') {
    // Skips whatever stands between the letter and the digits, so "/p 1234" and "/p:1234" both
    // give 1234.
    size_t d = commandLine.find_first_of("0123456789", at + 2);
    uint64_t v = 0;
    // Digits are dropped once v reaches 2^60, which keeps the multiplication by 10 within 64 bits.
    for (; d < commandLine.size() && std::isdigit(static_cast<unsigned char>(commandLine[d])); ++d)
      if (v < (1ull << 60)) v = v * 10 + static_cast<uint64_t>(commandLine[d] - '0');
    r.mode = v;  // 0 without a digit
  } else {
    r.mode = 1;
  }
  return r;
}

void ForceScreensaverOptions(bool ownWindow, PlayerOptions* o) {
  o->loopCount = 0;
  // Replaces the low byte and keeps the higher flags: 0x1205 becomes 0x1202.
  o->displayFlags = (o->displayFlags & ~0xFFu) | 2u;
  if (!ownWindow) return;
  o->blackBackground = true;
  o->windowStyle = 2;
  o->hideCursor = true;
  o->alwaysOnTop = true;
  o->disableControls = 15;
}

bool MotionWatch::Moved(int32_t x, int32_t y) {
  // The first report counts as a movement, since no position is known yet. After the sixth the
  // count starts again from 0.
  if (known_ && x == x_ && y == y_) return false;
  known_ = true;
  x_ = x;
  y_ = y;
  if (++count_ < 6) return false;
  count_ = 0;
  return true;
}

}  // namespace zelkplay
