#include "sdk/decode/video/codetree.h"

namespace zelk {

void PrepareCodeTree(CodeTree* tree) {
  const uint32_t t = tree->table;
  tree->longest = kCodeTables.longest[t];
  for (uint32_t v = 0; v < (1u << tree->longest); ++v) {
    const uint32_t e = kCodeTables.lookup[t][v];
    tree->decode[v] = static_cast<uint8_t>((e & 0xF0) | tree->symbols[e & 15]);
  }
}

namespace {

// Merges the group a[0..na) with the group b[0..nb) that follows it, one bit choosing the side of
// each element until one group runs out.
void MergeGroups(VideoBitReader* r, const uint8_t* a, uint32_t na, const uint8_t* b, uint32_t nb,
                 uint8_t* out) {
  while (na != 0 && nb != 0) {
    if (r->ReadBit()) {
      *out++ = *b++;
      --nb;
    } else {
      *out++ = *a++;
      --na;
    }
  }
  while (na-- != 0) *out++ = *a++;
  while (nb-- != 0) *out++ = *b++;
}

}  // namespace

void ReadCodeTree(VideoBitReader* r, CodeTree* tree) {
  tree->table = static_cast<uint8_t>(r->Read(4));
  uint8_t* s = tree->symbols;
  if (tree->table == 0) {
    for (uint32_t i = 0; i < 16; ++i) s[i] = static_cast<uint8_t>(i);
  } else if (r->ReadBit()) {
    // Explicit list; the unlisted values follow in ascending order. A value may be listed twice,
    // so the fill stops at the last slot.
    const uint32_t listed = r->Read(3) + 1;
    bool used[16] = {};
    for (uint32_t i = 0; i < listed; ++i) {
      s[i] = static_cast<uint8_t>(r->Read(4));
      used[s[i]] = true;
    }
    uint32_t next = listed;
    for (uint32_t v = 0; v < 16 && next < 16; ++v)
      if (!used[v]) s[next++] = static_cast<uint8_t>(v);
  } else {
    const uint32_t depth = r->Read(2);
    uint8_t buffers[2][16];
    uint8_t* cur = buffers[0];
    for (uint32_t i = 0; i < 16; i += 2) {
      const bool swap = r->ReadBit() != 0;
      cur[i] = static_cast<uint8_t>(swap ? i + 1 : i);
      cur[i + 1] = static_cast<uint8_t>(swap ? i : i + 1);
    }
    uint32_t size = 2;
    for (uint32_t pass = 0; pass < depth; ++pass, size *= 2) {
      uint8_t* next = cur == buffers[0] ? buffers[1] : buffers[0];
      for (uint32_t g = 0; g < 16; g += 2 * size)
        MergeGroups(r, cur + g, size, cur + g + size, size, next + g);
      cur = next;
    }
    for (uint32_t i = 0; i < 16; ++i) s[i] = cur[i];
  }
  PrepareCodeTree(tree);
}

}  // namespace zelk
