#include "sdk/encode/video/dctenc_bits.h"

#include <algorithm>
#include <bit>

#include "sdk/decode/video/dct.h"
#include "sdk/encode/video/dctenc_quads.h"
#include "sdk/encode/video/dctenc_significance.h"

namespace zelk::enc {
namespace {

using dct_detail::CodingList;
using significance_detail::Magnitudes;
using significance_detail::WalkPass;

struct BitCounter {
  uint32_t count = 0;
  void Put(uint32_t, uint32_t n) { count += n; }
};

// Gathers bits into whole words before they reach the writer: the coders put one bit at a time.
// Values are never wider than 16 bits.
class WriterSink {
 public:
  explicit WriterSink(VideoBitWriter& writer) : writer_(writer) {}
  ~WriterSink() { writer_.Put(static_cast<uint32_t>(pending_), count_); }
  void Put(uint32_t value, uint32_t n) {
    pending_ |= uint64_t{value} << count_;
    count_ += n;
    if (count_ >= 32) {
      writer_.Put(static_cast<uint32_t>(pending_), 32);
      pending_ >>= 32;
      count_ -= 32;
    }
  }

 private:
  VideoBitWriter& writer_;
  uint64_t pending_ = 0;
  uint32_t count_ = 0;
};

// The bits of the coefficient coding in closed form. Every list entry costs one bit in each pass
// from the first that walks it down to the one it turns significant in, however the list is
// ordered, so the count needs no walk. A value of width w met in an opened group in pass p costs
// its flag, then either its p bits now (w = p) or, as a single, p - 1 bits of waiting, a one and
// w bits: p + (w != 0) either way. Groups then cost their zeros, a one and what they open into,
// which only needs the width of each group of four (the width of its values' OR) and its count
// of nonzero values.
struct QuadSummary {
  uint32_t width[16];
  uint32_t nonzero[16];

  // A group of four opened in pass w: 1 + 4 w + nonzero on top of its waiting.
  uint32_t Opened(uint32_t q) const { return width[q] != 0 ? 3 * width[q] + 1 : 0; }
  uint32_t Widest(uint32_t firstQuad, uint32_t quads) const {
    uint32_t w = 0;
    for (uint32_t q = firstQuad; q < firstQuad + quads; ++q) w = std::max(w, width[q]);
    return w;
  }
  uint32_t SixteenBits(uint32_t created, uint32_t q) const {
    const uint32_t w = Widest(q, 4);
    if (w == 0) return created;
    uint32_t bits = created + 3 * w + 1;
    for (uint32_t j = q; j < q + 4; ++j) bits += Opened(j) + nonzero[j];
    return bits;
  }
  uint32_t TwentyBits(uint32_t created, uint32_t q) const {
    const uint32_t w = Widest(q, 5);
    return w == 0 ? created : created + 3 * w + 1 + nonzero[q] + SixteenBits(w, q + 1);
  }
};

template <class Sink>
void CodeCoeffs(const int16_t block[64], Sink& sink) {
  Magnitudes magnitude;  // coded index 0 is never coded
  bool negative[64];
  uint16_t largest = 0;
  magnitude.value[0] = 0;
  negative[0] = false;
  for (int k = 1; k < 64; ++k) {
    const int32_t v = block[CoeffScan[k]];
    magnitude.value[k] = static_cast<uint16_t>(v < 0 ? -v : v);
    negative[k] = v < 0;
    largest = std::max(largest, magnitude.value[k]);
  }
  magnitude.SummariseQuads();
  const uint32_t passes = static_cast<uint32_t>(std::bit_width(largest));
  sink.Put(passes, 4);

  CodingList list;
  list.Append(4, dct_detail::kGroupOfTwenty);
  list.Append(24, dct_detail::kGroupOfTwenty);
  list.Append(44, dct_detail::kGroupOfTwenty);
  list.Append(1, dct_detail::kSingle);
  list.Append(2, dct_detail::kSingle);
  list.Append(3, dct_detail::kSingle);

  uint32_t width = 0;
  auto bit = [&](uint32_t b) { sink.Put(b, 1); };
  auto newValue = [&](uint8_t k) {
    // The bits below the top bit, then the sign where the top bit would be.
    const uint32_t top = 1u << (width - 1);
    sink.Put((magnitude.value[k] & (top - 1)) | (negative[k] ? top : 0), width);
    return true;
  };
  for (width = passes; width != 0; --width)
    WalkPass(list, magnitude, 1u << (width - 1), bit, newValue);
}

// Codes a residue, calling onUpdate(position, value) after each update's bits; onUpdate returns
// false to stop.
template <class Sink, class OnUpdate>
void CodeResidue(const int8_t residue[64], Sink& sink, OnUpdate&& onUpdate) {
  Magnitudes magnitude;
  uint16_t largest = 0;
  for (int k = 0; k < 64; ++k) {
    const int32_t v = residue[CoeffScan[k]];
    magnitude.value[k] = static_cast<uint16_t>(v < 0 ? -v : v);
    largest = std::max(largest, magnitude.value[k]);
  }
  magnitude.SummariseQuads();
  const uint32_t topBit = largest == 0 ? 0 : static_cast<uint32_t>(std::bit_width(largest)) - 1;
  sink.Put(topBit, 3);

  CodingList list;
  list.Append(4, dct_detail::kGroupOfTwenty);
  list.Append(24, dct_detail::kGroupOfTwenty);
  list.Append(44, dct_detail::kGroupOfTwenty);
  list.Append(0, dct_detail::kGroupOfFour);

  uint8_t significant[64];  // coded indices in the order they became significant
  uint32_t significantCount = 0;
  int32_t value[64] = {};  // in coded order, as the reader holds it
  uint32_t mask = 0;
  auto update = [&](uint8_t k, int32_t delta) {
    value[k] += delta;
    return onUpdate(CoeffScan[k], static_cast<int8_t>(static_cast<uint8_t>(value[k])));
  };
  auto bit = [&](uint32_t b) { sink.Put(b, 1); };
  auto newValue = [&](uint8_t k) {
    significant[significantCount++] = k;
    const bool negative = residue[CoeffScan[k]] < 0;
    sink.Put(negative ? 1 : 0, 1);
    return update(k, negative ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask));
  };
  for (int b = static_cast<int>(topBit); b >= 0; --b) {
    mask = 1u << b;
    const uint32_t earlier = significantCount;
    for (uint32_t i = 0; i < earlier; ++i) {
      const uint8_t k = significant[i];
      const bool set = (magnitude.value[k] & mask) != 0;
      sink.Put(set ? 1 : 0, 1);
      if (set &&
          !update(k, value[k] < 0 ? -static_cast<int32_t>(mask) : static_cast<int32_t>(mask)))
        return;
    }
    if (!WalkPass(list, magnitude, mask, bit, newValue)) return;
  }
}

}  // namespace

uint32_t DctCoeffBits(const int16_t block[64]) {
  QuadLevels levels;
  SummariseQuads(block, levels);
  QuadSummary quads;
  uint32_t all = 0;
  for (uint32_t q = 0; q < 16; ++q) {
    quads.width[q] = static_cast<uint32_t>(std::bit_width(levels.bits[q]));
    quads.nonzero[q] = levels.nonzero[q];
    all |= levels.bits[q];
  }
  // Quad 0 holds the three leading singles (coded index 0 is the DC, never coded), each costing
  // passes + (w != 0).
  const uint32_t passes = static_cast<uint32_t>(std::bit_width(all));
  uint32_t bits = 4 + 3 * passes + quads.nonzero[0];
  for (const uint32_t q : {1u, 6u, 11u}) bits += quads.TwentyBits(passes, q);
  return bits;
}

void PutDctCoeffs(VideoBitWriter& writer, const int16_t block[64]) {
  WriterSink sink(writer);
  CodeCoeffs(block, sink);
}

void PlanResidue(const int8_t residue[64], ResiduePlan& plan) {
  plan.needed = 0;
  for (int i = 0; i < 64; ++i) {
    const int32_t v = residue[i];
    // Magnitudes have 8 bits; a nibble table keeps this off the library call that a popcount
    // becomes without the processor's instruction.
    constexpr uint8_t kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const uint32_t m = static_cast<uint32_t>(v < 0 ? -v : v);
    plan.needed += kNibbleBits[m & 15] + kNibbleBits[(m >> 4) & 15] + (m >> 8);
  }
  plan.recorded = 0;
  const uint32_t wanted = std::min(plan.needed, ResiduePlan::kMaxUpdates);
  BitCounter counter;
  CodeResidue(residue, counter, [&](uint8_t position, int8_t value) {
    plan.updates[plan.recorded++] = {static_cast<uint16_t>(counter.count), position, value};
    return plan.recorded < wanted;
  });
  plan.emptyBits = plan.needed == 0 ? counter.count : 0;
}

void PutResidue(VideoBitWriter& writer, const int8_t residue[64], uint32_t limit) {
  WriterSink sink(writer);
  uint32_t updates = 0;
  CodeResidue(residue, sink, [&](uint8_t, int8_t) { return ++updates <= limit; });
}

}  // namespace zelk::enc
