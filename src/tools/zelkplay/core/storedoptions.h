// The option text stored in the program itself: 511 characters padded with '~', after a marker
// by which a tool that attaches a movie to a copy of the player finds the block to fill.
#ifndef ZELKPLAY_CORE_STOREDOPTIONS_H
#define ZELKPLAY_CORE_STOREDOPTIONS_H

#include <string>

namespace zelkplay {

constexpr char kStoredOptionsMarker[] = "ZelkPlay stored options:";

// The stored text up to its first '~'.
std::string StoredOptions();

}  // namespace zelkplay

#endif
