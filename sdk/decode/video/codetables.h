// The sixteen fixed prefix codes of the video bitstream. Each has sixteen entries and a longest
// code of 4 to 7 bits.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zelk {

inline constexpr uint32_t kCodeTableCount = 16;
inline constexpr uint32_t kMaxCodeLength = 7;

// The codes of entries 0 to 15, each written as its bits in reading order.
inline constexpr std::array<std::string_view, kCodeTableCount> kCodeTableCodes = {
    "0000 1000 0100 1100 0010 1010 0110 1110 0001 1001 0101 1101 0011 1011 0111 1111",
    "0 1000 11000 10100 11100 10010 11010 10110 11110 11001 10101 11101 10011 11011 10111 11111",
    "00 01 1000 1001 10100 10101 10110 10111 11000 11001 11010 11011 11100 11101 11110 11111",
    "00 010 011 1000 1001 1010 10110 10111 11000 11001 11010 11011 11100 11101 11110 11111",
    "000 001 010 011 1000 1001 1010 1011 11000 11001 11010 11011 11100 11101 11110 11111",
    "000 001 0100 0101 0110 0111 1000 1001 1010 1011 1100 1101 11100 11101 11110 11111",
    "00 0100 0101 0110 0111 1000 1001 1010 1011 1100 11010 11011 11100 11101 11110 11111",
    "0 100 101 11000 11001 11010 110110 110111 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "0 10 11000 11001 110100 110101 110110 110111 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "0 100 1010 1011 11000 11001 11010 11011 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "00 01 100 1010 1011 11000 11001 11010 11011 11100 111010 111011 111100 111101 111110 111111",
    "0 1000 1001 1010 1011 11000 11001 11010 11011 11100 111010 111011 111100 111101 111110 "
    "111111",
    "00 01 10 11000 11001 11010 110110 110111 111000 111001 111010 111011 111100 111101 111110 "
    "111111",
    "0 100 101 110 111000 111001 111010 111011 1111000 1111001 1111010 1111011 1111100 1111101 "
    "1111110 1111111",
    "0 100 101 110 11100 111010 1110110 1110111 1111000 1111001 1111010 1111011 1111100 1111101 "
    "1111110 1111111",
    "00 01 100 101 110 111000 111001 111010 111011 111100 1111010 1111011 1111100 1111101 1111110 "
    "1111111",
};

// One code: its bits as a number with the first bit read least significant, and its length.
struct CodeWord {
  uint8_t bits;
  uint8_t length;
};

struct CodeTableSet {
  std::array<std::array<CodeWord, 16>, kCodeTableCount> codes;
  std::array<uint8_t, kCodeTableCount> longest;
  // Indexed by the next `longest` bits (first bit read least significant): length * 16 + entry.
  std::array<std::array<uint8_t, 1u << kMaxCodeLength>, kCodeTableCount> lookup;
};

constexpr CodeTableSet BuildCodeTables() {
  CodeTableSet t{};
  for (uint32_t table = 0; table < kCodeTableCount; ++table) {
    const std::string_view text = kCodeTableCodes[table];
    uint32_t entry = 0, bits = 0, length = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == ' ') {
        t.codes[table][entry++] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(length)};
        if (length > t.longest[table]) t.longest[table] = static_cast<uint8_t>(length);
        bits = length = 0;
      } else {
        bits |= static_cast<uint32_t>(text[i] - '0') << length++;
      }
    }
    const uint32_t longest = t.longest[table];
    for (uint32_t v = 0; v < (1u << longest); ++v) {
      for (uint32_t e = 0; e < 16; ++e) {
        const CodeWord c = t.codes[table][e];
        if ((v & ((1u << c.length) - 1)) == c.bits) {
          t.lookup[table][v] = static_cast<uint8_t>(c.length * 16 + e);
          break;
        }
      }
    }
  }
  return t;
}

inline constexpr CodeTableSet kCodeTables = BuildCodeTables();

}  // namespace zelk
