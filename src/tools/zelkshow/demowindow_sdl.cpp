/*
 * Keeps the demo's window on SDL2. The opaque DemoWindow pointer is the SDL_Window pointer itself,
 * cast back and forth, so there is no wrapper to allocate or free. StartWindows has to succeed
 * before OpenWindow, and CloseWindow belongs before StopWindows, which shuts SDL down. PollWindow
 * drains the one event queue of the process, whichever window it is given.
 */
#include <SDL.h>

#include "demowindow.h"

namespace zelkshow {

bool StartWindows(std::string* error) {
  // The display buffer draws through the window's surface: keep it off the GL path.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
  *error = SDL_GetError();
  return false;
}

void StopWindows() {
  SDL_Quit();
}

DemoWindow* OpenWindow(const std::string& title, int width, int height, std::string* error) {
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, SDL_WINDOW_SHOWN);
  if (!w) *error = SDL_GetError();
  return reinterpret_cast<DemoWindow*>(w);
}

void CloseWindow(DemoWindow* window) {
  SDL_DestroyWindow(reinterpret_cast<SDL_Window*>(window));
}

void* WindowHandle(DemoWindow* window) {
  return window;
}

WindowEvent PollWindow(DemoWindow*) {
  // A move is only remembered while the queue drains, so a quit queued behind it still wins.
  WindowEvent result = WindowEvent::kNone;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) return WindowEvent::kQuit;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) return WindowEvent::kQuit;
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_EXPOSED ||
         e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_MINIMIZED))
      result = WindowEvent::kMoved;
  }
  return result;
}

void SleepMilliseconds(uint32_t ms) {
  SDL_Delay(ms);
}

}  // namespace zelkshow
