/*
 * Binds in memory: finds the single stored-option block in the player, overwrites it in place with
 * the option text and appends the movie. Since the block keeps its length, the player's own size
 * is the movie's offset in the result.
 */
#include "bind.h"

#include <algorithm>
#include <cstring>

#include "src/tools/zelkplay/core/optionstring.h"
#include "src/tools/zelkplay/core/storedoptions.h"

namespace zelkbind {
namespace {

constexpr size_t kMarkerChars = sizeof(zelkplay::kStoredOptionsMarker) - 1;
// The text after the marker: the option string and one more '~'.
constexpr size_t kBlockChars = zelkplay::kOptionStringChars + 1;

// Offsets of the stored text of every block: the marker followed by printable characters only
// (the '~' padding of a fresh player, or the text of a bound one).
std::vector<size_t> FindBlocks(const std::vector<uint8_t>& file) {
  std::vector<size_t> found;
  const uint8_t* marker = reinterpret_cast<const uint8_t*>(zelkplay::kStoredOptionsMarker);
  auto at = file.begin();
  while ((at = std::search(at, file.end(), marker, marker + kMarkerChars)) != file.end()) {
    size_t text = static_cast<size_t>(at - file.begin()) + kMarkerChars;
    // text is at most the file size, so the subtraction cannot wrap. A marker too near the end, or
    // one with an unprintable byte in the text after it, does not count as a block.
    if (file.size() - text >= kBlockChars &&
        std::all_of(file.begin() + static_cast<std::ptrdiff_t>(text),
                    file.begin() + static_cast<std::ptrdiff_t>(text + kBlockChars),
                    [](uint8_t c) { return c >= 0x20 && c < 0x7f; }))
      found.push_back(text);
    // One byte on, not past the whole match, so that an overlapping marker is found too.
    ++at;
  }
  return found;
}

}  // namespace

// Offset 1000 with "/S" gives ":1000 /S ", and without options ":1000 ".
std::string StoredText(uint64_t offset, const std::string& options) {
  std::string text = ":" + std::to_string(offset) + " ";
  if (!options.empty()) text += options + " ";
  return text;
}

bool Bind(const std::vector<uint8_t>& player, const std::vector<uint8_t>& movie,
          const std::string& options, std::vector<uint8_t>* out, std::string* error) {
  std::vector<size_t> blocks = FindBlocks(player);
  if (blocks.size() != 1) {
    *error = blocks.empty() ? "not a Zelk player: no stored-option block"
                            : "more than one stored-option block";
    return false;
  }
  // '~' is the padding, so one inside the options could not be told from it.
  if (options.find('~') != std::string::npos) {
    *error = "the options may not contain '~'";
    return false;
  }
  std::string text = StoredText(player.size(), options);
  if (text.size() > zelkplay::kOptionStringChars) {
    *error = "the options are too long (at most " + std::to_string(zelkplay::kOptionStringChars) +
             " characters are stored)";
    return false;
  }
  // The block is one character longer than the longest text allowed, so at least one '~' follows
  // the text.
  text.resize(kBlockChars, '~');
  *out = player;
  std::memcpy(out->data() + blocks[0], text.data(), kBlockChars);
  out->insert(out->end(), movie.begin(), movie.end());
  return true;
}

}  // namespace zelkbind
