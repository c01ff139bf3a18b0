// The help text that the player shows when its option string cannot be used.
#ifndef ZELKPLAY_CORE_HELPTEXT_H
#define ZELKPLAY_CORE_HELPTEXT_H

namespace zelkplay {

constexpr const char kHelpTitle[] = "Zelk Video Player Help";

// The switch list, one line each, ending with a newline.
const char* HelpText();

}  // namespace zelkplay

#endif
