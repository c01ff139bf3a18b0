/*
 * Digests a byte stream in blocks of 64 bytes. Update passes full blocks to Block, which mixes
 * them into the four-word state, and buffers the remainder for the next call; HexDigest pads
 * through the same Update and prints the state. How the input is split over calls does not change
 * the digest.
 */
#include "md5.h"

#include <algorithm>
#include <cstring>

namespace zelkdec {
namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the shifts in the table run from 4 to 23.
uint32_t RotateLeft(uint32_t x, uint32_t n) {
  return (x << n) | (x >> (32 - n));
}

// The four round functions in the forms with fewest operations (F and G select bits).
struct F {
  static uint32_t Of(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
};
struct G {
  static uint32_t Of(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
};
struct H {
  static uint32_t Of(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
};
struct I {
  static uint32_t Of(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
};

template <class Fn>
void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t m, uint32_t sine,
          uint32_t shift) {
  // Only a changes. The caller passes the registers in turned order, so the result is b of the
  // next step.
  a = b + RotateLeft(a + Fn::Of(b, c, d) + m + sine, shift);
}

// Sixteen steps of one round: message word k of step i is (first + i * stride) mod 16; the
// registers rotate through a, d, c, b.
template <class Fn>
void Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* m,
           const uint32_t* sine, const uint32_t* shifts, uint32_t first, uint32_t stride) {
  // Four steps bring the registers back to their places, so no values need swapping. With first 1
  // and stride 5 the words taken are 1, 6, 11, 0 and so on.
  for (uint32_t i = 0; i < 16; i += 4) {
    Step<Fn>(a, b, c, d, m[(first + i * stride) % 16], sine[i], shifts[0]);
    Step<Fn>(d, a, b, c, m[(first + (i + 1) * stride) % 16], sine[i + 1], shifts[1]);
    Step<Fn>(c, d, a, b, m[(first + (i + 2) * stride) % 16], sine[i + 2], shifts[2]);
    Step<Fn>(b, c, d, a, m[(first + (i + 3) * stride) % 16], sine[i + 3], shifts[3]);
  }
}

// floor(abs(sin(i + 1)) * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr uint32_t kShifts[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

// Fully unrolled by the compiler: every index and shift above is a constant.
void Md5::Block(const uint8_t* block) {
  // Assembled byte by byte, so the words are little-endian on any host and the block needs no
  // alignment.
  uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
           uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  Round<F>(a, b, c, d, m, kSine, kShifts[0], 0, 1);
  Round<G>(a, b, c, d, m, kSine + 16, kShifts[1], 1, 5);
  Round<H>(a, b, c, d, m, kSine + 32, kShifts[2], 5, 3);
  Round<I>(a, b, c, d, m, kSine + 48, kShifts[3], 0, 7);
  // Adding to the state from before the block chains each block to those ahead of it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(const uint8_t* data, size_t size) {
  if (size == 0) return;  // an empty plane may have no storage at all
  size_t used = length_ % 64;
  length_ += size;
  if (used) {
    // With 36 bytes buffered and 30 more given, 28 complete the block and 2 are left for the
    // buffer.
    const size_t take = std::min(size, 64 - used);
    std::memcpy(buffer_ + used, data, take);
    data += take;
    size -= take;
    if (used + take < 64) return;
    Block(buffer_);
  }
  for (; size >= 64; data += 64, size -= 64) Block(data);
  // Fewer than 64 bytes remain and the buffer holds nothing pending, so they go to its start.
  std::memcpy(buffer_, data, size);
}

std::string Md5::HexDigest() {
  // Taken before the padding, because Update counts the padding bytes too.
  const uint64_t bits = length_ * 8;
  const uint8_t one = 0x80, zero = 0;
  // Zeros follow this byte until 8 bytes of the block are left for the length. A message of 3
  // bytes takes 52 zeros; one of 60 runs into another block and takes 59.
  Update(&one, 1);
  while (length_ % 64 != 56) Update(&zero, 1);
  uint8_t tail[8];
  for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (8 * i));
  // These bytes fill the last block, so Update processes it and the state is final.
  Update(tail, 8);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint32_t word : state_)
    for (int i = 0; i < 4; ++i) {
      const uint8_t byte = uint8_t(word >> (8 * i));
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  return out;
}

}  // namespace zelkdec
