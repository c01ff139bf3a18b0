// Writing the symbol orders (code trees) of a plane and symbols coded with them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sdk/encode/bitwriter.h"

namespace zelk::enc {

// A fixed code and the value each of its entries stands for.
struct TreeCode {
  uint8_t table = 0;
  std::array<uint8_t, 16> symbols = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  uint32_t* counts = nullptr;  // when set, Write counts each value coded here

  // Writes the code of `value` (0 to 15).
  void Write(VideoBitWriter& w, uint32_t value) const;
  // Length in bits of the code of `value`.
  uint32_t Length(uint32_t value) const;
};

// The three ways a plane transmits a tree. Each returns the tree the reader will build.
// Table 0: the identity order, four bits in all.
TreeCode WriteIdentityTree(VideoBitWriter& w);
// An explicit list of the first 1 to 8 symbols (values may repeat); the rest follow in ascending
// order. table is 1 to 15.
TreeCode WriteListedTree(VideoBitWriter& w, uint32_t table, const std::vector<uint8_t>& listed);
// Any order of the sixteen values through the merge shuffle with three merge passes. table is 1 to
// 15; order is a permutation of 0 to 15.
TreeCode WriteMergedTree(VideoBitWriter& w, uint32_t table, const std::array<uint8_t, 16>& order);

}  // namespace zelk::enc
