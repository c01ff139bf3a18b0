// A plane's symbol order for one of the fixed codes, and reading symbols with it.
#pragma once
#include <cstdint>

#include "sdk/decode/video/bitreader.h"
#include "sdk/decode/video/codetables.h"

namespace zelk {

struct CodeTree {
  uint8_t table;        // which fixed code
  uint8_t longest;      // its longest code length
  uint8_t symbols[16];  // the value that entry i stands for
  // Indexed like the code's lookup table, giving length * 16 + symbols[entry], so that a symbol
  // costs one peek, one lookup and one skip.
  uint8_t decode[1u << kMaxCodeLength];
};

// Fills longest and decode from table and symbols.
void PrepareCodeTree(CodeTree* tree);

void ReadCodeTree(VideoBitReader* r, CodeTree* tree);

inline uint32_t ReadSymbol(VideoBitReader* r, const CodeTree& tree) {
  const uint32_t e = tree.decode[r->Peek(tree.longest)];
  r->SkipPeeked(e >> 4);  // a code is never longer than the longest
  return e & 15;
}

// True when reading a symbol would need a word at or past dataEnd (the bundle refill's end test).
inline bool SymbolNeedsWordPast(const VideoBitReader& r, const CodeTree& tree, size_t dataEnd) {
  return !r.WordPositionBelow(dataEnd) && r.WordBits() < tree.longest;
}

}  // namespace zelk
