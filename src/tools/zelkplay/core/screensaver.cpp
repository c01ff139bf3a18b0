#include "src/tools/zelkplay/core/screensaver.h"

#include <cerrno>
#include <cstdlib>

namespace zelkplay {
namespace {

// A window id in decimal or 0x hex; 0 when it is not one.
uint64_t WindowId(const std::string& text) {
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

void ForceScreensaverOptions(bool ownWindow, PlayerOptions* o) {
  o->loopCount = 0;
  o->displayFlags = (o->displayFlags & ~0xFFu) | 2u;
  if (!ownWindow) return;
  o->blackBackground = true;
  o->windowStyle = 2;
  o->hideCursor = true;
  o->alwaysOnTop = true;
  o->disableControls = 15;
}

bool MotionWatch::Moved(int32_t x, int32_t y) {
  if (known_ && x == x_ && y == y_) return false;
  known_ = true;
  x_ = x;
  y_ = y;
  if (++count_ < 6) return false;
  count_ = 0;
  return true;
}

}  // namespace zelkplay
