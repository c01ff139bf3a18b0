// A self-running movie: a copy of the player with the movie appended to it and, in the player's
// stored-option block, the text ":OFFSET OPTIONS" that names the appended movie. The block is
// found by its marker, so the same code binds the Linux and the Windows player.
#ifndef ZELKBIND_BIND_H
#define ZELKBIND_BIND_H

#include <cstdint>
#include <string>
#include <vector>

namespace zelkbind {

// The stored text for a movie at `offset` with `options` after its name, ending in a space so
// that the words of a command line stay apart from it.
std::string StoredText(uint64_t offset, const std::string& options);

// Writes the bound copy into *out; false with *error set when the player has no (or more than one)
// stored-option block or the stored text is longer than the block.
bool Bind(const std::vector<uint8_t>& player, const std::vector<uint8_t>& movie,
          const std::string& options, std::vector<uint8_t>* out, std::string* error);

}  // namespace zelkbind

#endif
