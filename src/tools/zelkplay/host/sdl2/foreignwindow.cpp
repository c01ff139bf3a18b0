#include "src/tools/zelkplay/host/sdl2/foreignwindow.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace zelkplay {
namespace {

// A drawable that went away, or a root window whose button events another client holds: the
// request fails, the program goes on.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

uint64_t RootWindowId() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  uint64_t root = DefaultRootWindow(d);
  XCloseDisplay(d);
  return root;
}

bool ForeignWindowSize(uint64_t id, uint32_t* width, uint32_t* height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XSetErrorHandler(IgnoreXError);
  XWindowAttributes a{};
  bool ok = XGetWindowAttributes(d, static_cast<Window>(id), &a) != 0;
  XCloseDisplay(d);
  if (!ok || a.width <= 0 || a.height <= 0) return false;
  *width = static_cast<uint32_t>(a.width);
  *height = static_cast<uint32_t>(a.height);
  return true;
}

SDL_Window* OpenForeignWindow(uint64_t id) {
  SDL_Window* w = SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
  if (!w) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSetErrorHandler(IgnoreXError);
    Display* d = info.info.x11.display;
    const long mask = KeyPressMask | PointerMotionMask | StructureNotifyMask | ExposureMask;
    XSelectInput(d, info.info.x11.window, mask);
    XSync(d, False);
    // Only one client may take button presses; on the root window that may be another one.
    XSelectInput(d, info.info.x11.window, mask | ButtonPressMask);
    XSync(d, False);
  }
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return w;
}

bool IsForeignWindowGone(const SDL_Event& e) {
  return e.type == SDL_SYSWMEVENT && e.syswm.msg->subsystem == SDL_SYSWM_X11 &&
         e.syswm.msg->msg.x11.event.type == DestroyNotify;
}

}  // namespace zelkplay
