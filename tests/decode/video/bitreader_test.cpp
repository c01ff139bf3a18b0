#include "sdk/decode/video/bitreader.h"

#include <gtest/gtest.h>

#include <random>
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

// Every operation against a bit-by-bit model of the stream, from several start offsets and with a
// limit that cuts a word: values match, and the position after B bits is that of a reader holding
// one word at a time, start + 4 * ceil(B / 32), with 32 * ceil(B / 32) - B bits in hand.
TEST(VideoBitReader, KeepsTheOneWordReadersPositionAfterEveryOperation) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(96);
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = (i / 8) % 3 == 1 ? 0 : static_cast<uint8_t>(rng());  // runs of zero bits too
  }
  for (size_t limit : {data.size(), data.size() - 10}) {
    for (size_t start : {size_t{0}, size_t{4}, size_t{12}}) {
      const auto bit = [&](size_t b) -> uint32_t {
        const size_t byte = start + b / 8;
        return byte < limit ? (data[byte] >> (b % 8)) & 1 : 0;
      };
      VideoBitReader r;
      r.Start(data.data(), limit, start);
      size_t consumed = 0;
      while (consumed < 8 * (data.size() - start) + 64) {
        const uint32_t op = rng() % 4, n = rng() % 33;
        uint32_t want = 0;
        for (uint32_t k = 0; k < n; ++k) want |= bit(consumed + k) << k;
        if (op == 0) {
          ASSERT_EQ(r.Read(n), want);
          consumed += n;
        } else if (op == 1) {
          ASSERT_EQ(r.ReadBit(), bit(consumed));
          consumed += 1;
        } else if (op == 2) {
          const size_t before = r.WordPosition();
          ASSERT_EQ(r.Peek(n), want);
          ASSERT_EQ(r.WordPosition(), before);
          r.Skip(n);
          consumed += n;
        } else {
          const uint32_t most = rng() % 80;
          uint32_t zeros = 0;
          while (zeros < most && bit(consumed + zeros) == 0) ++zeros;
          ASSERT_EQ(r.SkipZeros(most), zeros);
          consumed += zeros;
        }
        const size_t words = (consumed + 31) / 32;
        ASSERT_EQ(r.WordPosition(), start + 4 * words) << consumed;
        ASSERT_EQ(r.WordBits(), 32 * words - consumed) << consumed;
      }
    }
  }
}

}  // namespace
}  // namespace zelk
