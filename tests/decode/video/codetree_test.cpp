#include "sdk/decode/video/codetree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sdk/encode/bitwriter.h"
#include "sdk/encode/video/treewriter.h"

namespace zelk {
namespace {

TEST(CodeTables, EveryTableIsACompletePrefixCodeOfTheListedLongestLength) {
  const uint32_t longest[16] = {4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7};
  for (uint32_t t = 0; t < 16; ++t) {
    EXPECT_EQ(kCodeTables.longest[t], longest[t]) << t;
    // Kraft sum exactly 1 and no code a prefix of another: every L-bit index has one entry.
    uint32_t kraft = 0;
    for (const CodeWord& c : kCodeTables.codes[t]) kraft += 1u << (longest[t] - c.length);
    EXPECT_EQ(kraft, 1u << longest[t]) << t;
    for (uint32_t e = 0; e < 16; ++e)
      for (uint32_t f = 0; f < 16; ++f) {
        const CodeWord a = kCodeTables.codes[t][e], b = kCodeTables.codes[t][f];
        if (e != f && a.length <= b.length) {
          EXPECT_NE(b.bits & ((1u << a.length) - 1), a.bits) << t << " " << e << " " << f;
        }
      }
  }
}

TEST(CodeTables, TableZeroIsThePlainFourBitNumber) {
  for (uint32_t v = 0; v < 16; ++v) EXPECT_EQ(kCodeTables.lookup[0][v], 0x40 | v);
  // A table with mixed lengths, read first bit first: table 3 entry 5 is "1010".
  EXPECT_EQ(kCodeTables.codes[3][5].bits, 0b0101);
  EXPECT_EQ(kCodeTables.codes[3][5].length, 4);
}

CodeTree ReadBack(const enc::VideoBitWriter& w, size_t* bitsRead = nullptr) {
  const std::vector<uint8_t> bytes = w.Bytes();
  VideoBitReader r;
  r.Start(bytes.data(), bytes.size(), 0);
  CodeTree tree;
  ReadCodeTree(&r, &tree);
  if (bitsRead) *bitsRead = r.WordPosition() * 8 - r.WordBits();
  return tree;
}

void ExpectSymbols(const CodeTree& tree, const std::array<uint8_t, 16>& want) {
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(tree.symbols[i], want[i]) << i;
}

TEST(CodeTree, IdentityListedAndMergedFormsGiveTheWriterOrder) {
  {
    enc::VideoBitWriter w;
    const enc::TreeCode want = enc::WriteIdentityTree(w);
    size_t bits;
    const CodeTree tree = ReadBack(w, &bits);
    EXPECT_EQ(bits, 4u);
    ExpectSymbols(tree, want.symbols);
  }
  {
    // Eight listed values, then the other eight in ascending order.
    enc::VideoBitWriter w;
    enc::WriteListedTree(w, 7, {15, 3, 9, 0, 12, 5, 6, 1});
    const CodeTree tree = ReadBack(w);
    EXPECT_EQ(tree.table, 7);
    ExpectSymbols(tree, {15, 3, 9, 0, 12, 5, 6, 1, 2, 4, 7, 8, 10, 11, 13, 14});
  }
  {
    // A value listed twice: the fill stops at the last slot.
    enc::VideoBitWriter w;
    enc::WriteListedTree(w, 2, {4, 4, 0});
    ExpectSymbols(ReadBack(w), {4, 4, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::array<uint8_t, 16> order;
    for (uint8_t i = 0; i < 16; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    enc::VideoBitWriter w;
    const auto table = static_cast<uint32_t>(1 + round % 15);
    enc::WriteMergedTree(w, table, order);
    const CodeTree tree = ReadBack(w);
    EXPECT_EQ(tree.table, table);
    ExpectSymbols(tree, order);
  }
}

TEST(CodeTree, MergeShuffleDepthZeroReadsEightPairBits) {
  enc::VideoBitWriter w;
  w.Put(9, 4);
  w.PutBit(0);
  w.Put(0, 2);
  w.Put(0b10000001, 8);  // pairs 0 and 7 swapped
  w.Put(0x3FF, 10);      // bits that must stay unread
  size_t bits;
  const CodeTree tree = ReadBack(w, &bits);
  EXPECT_EQ(bits, 15u);
  ExpectSymbols(tree, {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14});
}

TEST(CodeTree, MergeStopsReadingWhenOneGroupRunsOut) {
  // Depth 1, pairs in order; merge 0-1 takes B twice (2 bits), 2-3 takes A twice, and the other
  // groups alternate A B A B... reading at most 3 bits each.
  enc::VideoBitWriter w;
  w.Put(4, 4);
  w.PutBit(0);
  w.Put(1, 2);
  w.Put(0, 8);
  w.Put(0b11, 2);   // group 0: 2 3 0 1
  w.Put(0b00, 2);   // group 1: 4 5 6 7
  w.Put(0b010, 3);  // group 2: 8 10 9 11
  w.Put(0b010, 3);  // group 3: 12 14 13 15
  size_t bits;
  const CodeTree tree = ReadBack(w, &bits);
  EXPECT_EQ(bits, 4u + 1 + 2 + 8 + 10);
  ExpectSymbols(tree, {2, 3, 0, 1, 4, 5, 6, 7, 8, 10, 9, 11, 12, 14, 13, 15});
}

TEST(CodeTree, SymbolsOfEveryTableRoundTrip) {
  std::mt19937 rng(3);
  for (uint32_t table = 1; table < 16; ++table) {
    std::array<uint8_t, 16> order;
    for (uint8_t i = 0; i < 16; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    enc::VideoBitWriter w;
    const enc::TreeCode code = enc::WriteMergedTree(w, table, order);
    std::vector<uint32_t> values;
    for (int i = 0; i < 200; ++i) values.push_back(rng() % 16);
    for (uint32_t v : values) code.Write(w, v);
    const std::vector<uint8_t> bytes = w.Bytes();
    VideoBitReader r;
    r.Start(bytes.data(), bytes.size(), 0);
    CodeTree tree;
    ReadCodeTree(&r, &tree);
    for (uint32_t v : values) ASSERT_EQ(ReadSymbol(&r, tree), v) << table;
  }
}

}  // namespace
}  // namespace zelk
