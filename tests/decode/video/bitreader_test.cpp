#include "sdk/decode/video/bitreader.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/encode/bitwriter.h"

namespace zelk {
namespace {

TEST(VideoBitReader, ReadsWhatTheWriterPutLeastSignificantFirst) {
  enc::VideoBitWriter w;
  const uint32_t widths[] = {1, 3, 31, 7, 16, 5, 2, 29, 11, 1, 24};
  for (uint32_t i = 0; i < 11; ++i) w.Put(0x9E3779B9u * (i + 1), widths[i]);
  const std::vector<uint8_t> bytes = w.Bytes();
  VideoBitReader r;
  r.Start(bytes.data(), bytes.size(), 0);
  for (uint32_t i = 0; i < 11; ++i)
    EXPECT_EQ(r.Read(widths[i]), (0x9E3779B9u * (i + 1)) & ((1u << widths[i]) - 1)) << i;
}

TEST(VideoBitReader, WordsAreLittleEndianFromBitZero) {
  const uint8_t data[] = {0x01, 0x00, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00};
  VideoBitReader r;
  r.Start(data, sizeof(data), 0);
  EXPECT_EQ(r.ReadBit(), 1u);
  EXPECT_EQ(r.WordPosition(), 4u);  // one word loaded, 31 bits left
  EXPECT_EQ(r.Read(30), 0u);
  EXPECT_EQ(r.Peek(5), 0x1Fu);      // bit 31 of word 0, then bits 0..3 of word 1
  EXPECT_EQ(r.WordPosition(), 4u);  // a peek does not advance
  EXPECT_EQ(r.Read(9), 0x1FFu);
  EXPECT_EQ(r.WordPosition(), 8u);
}

TEST(VideoBitReader, FetchesPastTheLimitReadAsZero) {
  const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD};
  VideoBitReader r;
  r.Start(data, sizeof(data), 0);
  EXPECT_EQ(r.Read(31), 0x7FFFFFFFu);
  EXPECT_EQ(r.Read(17), 0xABu * 2 + 1 + (0xCDu << 9));  // partial word, then zero bytes
  EXPECT_EQ(r.Read(31), 0u);                            // wholly past the limit
  EXPECT_EQ(r.WordPosition(), 12u);
}

}  // namespace
}  // namespace zelk
