/*
 * Asks a question through SDL's message box and starts the browser as a separate process.
 */
#include "src/tools/zelkplay/host/sdl2/desktop.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

// POSIX leaves it to the program to declare this; the browser inherits the environment through it.
extern char** environ;

namespace zelkplay {

bool AskYesNo(const char* title, const char* text, bool headless) {
  if (headless) return false;
  const SDL_MessageBoxButtonData buttons[] = {{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
                                              {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"}};
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = title;
  box.message = text;
  box.numbuttons = 2;
  box.buttons = buttons;
  // Starts as No, so a box that fails or is closed without a button also counts as No.
  int chosen = 0;
  return SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == 1;
}

bool OpenAddress(const std::string& address) {
  // xdg-open is left running after the player ends; the player does not collect it.
  std::signal(SIGCHLD, SIG_IGN);
  // The argument array needs writable characters, hence the copy.
  std::string arg = address;
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  return posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0;
}

}  // namespace zelkplay
