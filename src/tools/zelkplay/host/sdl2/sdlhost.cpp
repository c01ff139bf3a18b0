/*
 * Turns SDL events into the player's events and draws what surrounds the picture in the window.
 * CreateWindow starts SDL video and comes before OpenDisplay, which attaches the picture buffer to
 * the window. SetScreensaver has to precede CreateWindow, because it decides whether a foreign
 * window is opened instead of a new one. window_ is shared by the window and drawing methods,
 * which check it for null first. DestroyWindow leaves a quit flag behind that PollEvent turns into
 * a Quit event.
 */
#include "src/tools/zelkplay/host/sdl2/sdlhost.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "src/tools/zelkplay/core/commandline.h"
#include "src/tools/zelkplay/host/bufferdisplay.h"
#include "src/tools/zelkplay/host/sdl2/foreignwindow.h"

namespace zelkplay {
namespace {

constexpr const char kDefaultFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr int kFontPoints = 12;

// ZELKPLAY_HEADLESS forces headless when it is neither empty nor "0". The value "0" does not force
// a window: the driver name and the display variables are still tested.
bool WantsHeadless() {
  const char* h = std::getenv("ZELKPLAY_HEADLESS");
  if (h && *h && std::string(h) != "0") return true;
  const char* video = std::getenv("SDL_VIDEODRIVER");
  if (video && (std::string(video) == "offscreen" || std::string(video) == "dummy")) return true;
  return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

SdlHost::SdlHost() : headless_(WantsHeadless()) {}

// A key or button press, the sixth mouse movement, or the end of the window given to the
// screensaver.
bool SdlHost::EndsScreensaver(const SDL_Event& s) {
  switch (s.type) {
    case SDL_KEYDOWN:
    case SDL_MOUSEBUTTONDOWN:
      return true;
    case SDL_MOUSEMOTION:
      return motion_.Moved(s.motion.x, s.motion.y);
    default:
      // The test for a vanished window applies only when the window belongs to another program.
      return foreign_ && IsForeignWindowGone(s);
  }
}

SdlHost::~SdlHost() {
  // The order matters: the font must be closed while SDL_ttf is still running, and the window must
  // go before the video subsystem.
  DestroyWindow();
  if (font_) TTF_CloseFont(font_);
  if (TTF_WasInit()) TTF_Quit();
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t SdlHost::Milliseconds() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Unsigned differences
  // between two readings stay right across one wrap.
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SdlHost::Sleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t SdlHost::ProcessorCount() {
  // The standard library may return 0 when the count is unknown.
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

bool SdlHost::PollEvent(Event* e) {
  // Tested before videoStarted_ and the SDL queue, so a posted quit is delivered ahead of waiting
  // events, and just once.
  if (quitPosted_) {
    quitPosted_ = false;
    e->kind = Event::Quit;
    return true;
  }
  if (!videoStarted_) return false;
  SDL_Event s;
  // Events with no counterpart are dropped and the loop goes on. *e may have been partly written
  // by then, so it has meaning only when the result is true.
  while (SDL_PollEvent(&s)) {
    // Tested before the translation below, so a key press ends the screensaver instead of arriving
    // as a character.
    if (screensaver_ && EndsScreensaver(s)) {
      DestroyWindow();
      // DestroyWindow has just set this flag. Quit is returned right here, so leaving it set would
      // report a second one on the next call.
      quitPosted_ = false;
      e->kind = Event::Quit;
      return true;
    }
    switch (s.type) {
      case SDL_QUIT:
        e->kind = Event::Quit;
        return true;
      case SDL_KEYDOWN: {
        SDL_Keycode k = s.key.keysym.sym;
        e->kind = Event::Char;
        // Only these keys become characters; 27 is the ASCII escape code, and 0 marks a key to
        // ignore.
        e->character = k == SDLK_SPACE                           ? ' '
                       : k == SDLK_RETURN || k == SDLK_KP_ENTER  ? '\r'
                       : k == SDLK_PERIOD || k == SDLK_KP_PERIOD ? '.'
                       : k == SDLK_ESCAPE                        ? 27
                                                                 : 0;
        if (e->character) return true;
        break;
      }
      case SDL_MOUSEBUTTONUP:
        if (s.button.button != SDL_BUTTON_LEFT) break;
        e->kind = Event::ButtonUp;
        return true;
      case SDL_WINDOWEVENT:
        switch (s.window.event) {
          // SDL sends this for size changes made by the program as well as by the user, unlike
          // SDL_WINDOWEVENT_RESIZED.
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            e->kind = Event::Resized;
            e->width = static_cast<uint32_t>(s.window.data1);
            e->height = static_cast<uint32_t>(s.window.data2);
            return true;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            e->kind = Event::FocusGained;
            return true;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            e->kind = Event::FocusLost;
            return true;
          case SDL_WINDOWEVENT_EXPOSED:
            e->kind = Event::Exposed;
            return true;
          case SDL_WINDOWEVENT_MOVED:
            e->kind = Event::Moved;
            return true;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

Size SdlHost::ScreenSize() {
  SDL_DisplayMode mode{};
  // 640 x 480 stands in until CreateWindow has started video, or when the query fails.
  if (!videoStarted_ || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {640, 480};
  return {static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h)};
}

bool SdlHost::CreateWindow(const PlayerOptions& o) {
  if (headless_) {
    // SDL reads the driver hint while video starts, so it must be set before SDL_InitSubSystem.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    Note("no display: playing headless (no window; message boxes are only printed)");
  }
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Note(std::string("SDL video: ") + SDL_GetError());
    return false;
  }
  // Set as soon as video runs, so the destructor shuts it down even if the window cannot be made.
  videoStarted_ = true;
  // This path returns early: a foreign window gets no font, cursor change or display mode, and
  // MeasureText uses its fixed sizes.
  if (foreign_) {
    window_ = OpenForeignWindow(foreignId_);
    if (!window_) Note(std::string("SDL: the screensaver window: ") + SDL_GetError());
    return window_ != nullptr;
  }
  // The window starts hidden at 32 x 32; PlaceWindow gives it its real size and ShowWindow brings
  // it up.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  uint32_t style = o.displayFlags & 0xFF;
  if (o.windowStyle != 0) flags |= SDL_WINDOW_BORDERLESS;
  if ((style == 0 || style == 2) && !o.blackBackground && o.windowStyle == 0)
    flags |= SDL_WINDOW_RESIZABLE;
  if (o.alwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  window_ = SDL_CreateWindow("Zelk Video Player", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             32, 32, flags);
  if (!window_) return false;
  displayMode_ = o.displayMode;
  if (o.hideCursor) SDL_ShowCursor(SDL_DISABLE);
  if (TTF_Init() == 0) {
    const char* path = std::getenv("ZELKPLAY_FONT");
    font_ = TTF_OpenFont(path && *path ? path : kDefaultFont, kFontPoints);
  }
  // A missing font does not fail the call, and it is reported only if the statistics line was
  // asked for.
  if (!font_ && o.showStats)
    Note(std::string("no font for the statistics line: ") + TTF_GetError());
  return true;
}

void SdlHost::DestroyWindow() {
  // A quit is posted only if a window existed, so a repeated call posts nothing more.
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    quitPosted_ = true;
  }
}

void SdlHost::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void SdlHost::PlaceWindow(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  // The size, place and visibility of a foreign window are left to the program that owns it.
  if (!window_ || foreign_) return;
  SDL_SetWindowSize(window_, static_cast<int>(width), static_cast<int>(height));
  SDL_SetWindowPosition(window_, x, y);
}

void SdlHost::ShowWindow(bool show) {
  if (!window_ || foreign_) return;
  if (show)
    SDL_ShowWindow(window_);
  else
    SDL_HideWindow(window_);
}

void SdlHost::WindowPosition(int32_t* x, int32_t* y) {
  if (window_) SDL_GetWindowPosition(window_, x, y);
}

std::unique_ptr<Display> SdlHost::OpenDisplay(uint32_t width, uint32_t height,
                                              uint32_t displayFlags, std::string* error) {
  if (!window_) {
    *error = "There is no window to show the movie in.";
    return nullptr;
  }
  if (displayFlags & ZELK_DISPLAY_CHANGE_MODE) DisplayRequestMode(displayMode_);
  return BufferDisplay::Open(window_, width, height, displayFlags, error);
}

Size SdlHost::MeasureText(const char* text) {
  int w = 0, h = 0;
  // Without a font each byte counts as 8 x 16 pixels: "Movie" gives 40 x 16.
  if (font_ && TTF_SizeUTF8(font_, text, &w, &h) == 0)
    return {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  return {static_cast<uint32_t>(std::strlen(text) * 8), 16};
}

void SdlHost::PaintBorders(Rect p) {
  SDL_Surface* screen = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!screen) return;
  int right = p.x + p.width, bottom = p.y + p.height;
  // Left and right bands take the full height, top and bottom only the picture's width, so they
  // never overlap. In an 800 x 600 window with a 640 x 480 picture at (80, 60), the right band
  // starts at x 720 and the bottom band at y 540.
  SDL_Rect bands[4] = {{0, 0, p.x, screen->h},
                       {right, 0, screen->w - right, screen->h},
                       {p.x, 0, p.width, p.y},
                       {p.x, bottom, p.width, screen->h - bottom}};
  SDL_Rect shown[4];
  int n = 0;
  for (const SDL_Rect& r : bands) {
    SDL_Rect clipped;
    SDL_Rect all{0, 0, screen->w, screen->h};
    // A band has no size, or a negative one, where the picture reaches or passes the window edge;
    // it is left out.
    if (r.w > 0 && r.h > 0 && SDL_IntersectRect(&r, &all, &clipped)) shown[n++] = clipped;
  }
  for (int i = 0; i < n; ++i) SDL_FillRect(screen, &shown[i], SDL_MapRGB(screen->format, 0, 0, 0));
  if (n) SDL_UpdateWindowSurfaceRects(window_, shown, n);
}

void SdlHost::DrawStatsLine(const std::string& text, Rect area) {
  SDL_Surface* screen = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!screen || area.width <= 0 || area.height <= 0) return;
  SDL_Rect all{area.x, area.y, area.width, area.height};
  SDL_FillRect(screen, &all, SDL_MapRGB(screen->format, 0, 0, 0));
  if (font_) {
    SDL_Surface* line =
        TTF_RenderUTF8_Shaded(font_, text.c_str(), {255, 255, 0, 255}, {0, 0, 0, 255});
    if (line) {
      // Centres the line: in an area 640 wide at x 0, a line of 200 starts at 320 - 100 = 220. A
      // line wider than the area starts left of it, and the clip rectangle cuts both ends.
      SDL_Rect at{area.x + area.width / 2 - line->w / 2, area.y, line->w, line->h};
      SDL_SetClipRect(screen, &all);
      SDL_BlitSurface(line, nullptr, screen, &at);
      // The surface is shared with PaintBorders, and a clip left in place would limit its fills
      // too.
      SDL_SetClipRect(screen, nullptr);
      SDL_FreeSurface(line);
    }
  }
  SDL_Rect all2 = all;
  SDL_Rect bounds{0, 0, screen->w, screen->h};
  if (SDL_IntersectRect(&all, &bounds, &all2)) SDL_UpdateWindowSurfaceRects(window_, &all2, 1);
}

void SdlHost::MessageBox(const char* title, const std::string& text, Box kind) {
  std::FILE* out = kind == Box::Summary ? stdout : stderr;
  std::fprintf(out, "%s:\n%s%s", title, text.c_str(),
               !text.empty() && text.back() == '\n' ? "" : "\n");
  // Flushed before the box opens, because the box blocks until it is closed.
  std::fflush(out);
  if (headless_) return;
  Uint32 icon = kind == Box::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  SDL_ShowSimpleMessageBox(icon, title, text.c_str(), nullptr);
}

void SdlHost::Note(const std::string& text) {
  std::fprintf(stderr, "zelkplay: %s\n", text.c_str());
}

std::string SdlHost::ProgramPath() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length. On failure the
  // result is empty.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string SdlHost::FileSystemName(const std::string& name) {
  return PosixFileName(name);
}

}  // namespace zelkplay
