// Drawing into an X window that another program made (the screensaver's window, its settings
// preview, or the root window). SDL selects no events on such a window, so the player asks for
// the input and structure events itself; an X error handler keeps a window that vanishes while
// it is drawn from ending the program, and its DestroyNotify ends the run.
#ifndef ZELKPLAY_HOST_SDL2_FOREIGNWINDOW_H
#define ZELKPLAY_HOST_SDL2_FOREIGNWINDOW_H

#include <SDL.h>

#include <cstdint>

namespace zelkplay {

// The root window of the default screen, 0 when there is no X display.
uint64_t RootWindowId();
// The size of an X window; false when it is not one.
bool ForeignWindowSize(uint64_t id, uint32_t* width, uint32_t* height);
// Wraps the window for SDL and selects key, button, motion and structure events on it.
SDL_Window* OpenForeignWindow(uint64_t id);
// True for the X event that reports the window's destruction.
bool IsForeignWindowGone(const SDL_Event& e);

}  // namespace zelkplay

#endif
