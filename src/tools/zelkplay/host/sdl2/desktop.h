// What the player asks of the Linux desktop: a Yes/No question box and opening an address in the
// user's browser (xdg-open, started directly: the address is one argument, no shell reads it).
#ifndef ZELKPLAY_HOST_SDL2_DESKTOP_H
#define ZELKPLAY_HOST_SDL2_DESKTOP_H

#include <string>

namespace zelkplay {

// True for Yes. Without a display no box can be shown and the answer is No.
bool AskYesNo(const char* title, const char* text, bool headless);

// Starts the browser on `address` and does not wait for it; false when it could not be started.
bool OpenAddress(const std::string& address);

}  // namespace zelkplay

#endif
