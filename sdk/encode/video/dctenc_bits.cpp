#include "sdk/encode/video/dctenc_bits.h"

#include <algorithm>
#include <bit>

#include "sdk/decode/video/dct.h"
#include "sdk/encode/video/dctenc_significance.h"

namespace zelk::enc {
namespace {

using dct_detail::CodingList;
using significance_detail::WalkPass;

struct BitCounter {
  uint32_t count = 0;
  void Put(uint32_t, uint32_t n) { count += n; }
};

struct WriterSink {
  VideoBitWriter& writer;
  void Put(uint32_t value, uint32_t n) { writer.Put(value, n); }
};

template <class Sink>
void CodeCoeffs(const int16_t block[64], Sink& sink) {
  uint16_t magnitude[64];  // in coded order; index 0 is never coded
  bool negative[64];
  uint16_t largest = 0;
  magnitude[0] = 0;
  negative[0] = false;
  for (int k = 1; k < 64; ++k) {
    const int32_t v = block[CoeffScan[k]];
    magnitude[k] = static_cast<uint16_t>(v < 0 ? -v : v);
    negative[k] = v < 0;
    largest = std::max(largest, magnitude[k]);
  }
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
    sink.Put((magnitude[k] & (top - 1)) | (negative[k] ? top : 0), width);
    return true;
  };
  for (width = passes; width != 0; --width)
    WalkPass(list, magnitude, 1u << (width - 1), bit, newValue);
}

// Codes a residue, calling onUpdate(position, value) after each update's bits; onUpdate returns
// false to stop.
template <class Sink, class OnUpdate>
void CodeResidue(const int8_t residue[64], Sink& sink, OnUpdate&& onUpdate) {
  uint16_t magnitude[64];  // in coded order
  uint16_t largest = 0;
  for (int k = 0; k < 64; ++k) {
    const int32_t v = residue[CoeffScan[k]];
    magnitude[k] = static_cast<uint16_t>(v < 0 ? -v : v);
    largest = std::max(largest, magnitude[k]);
  }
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
      const bool set = (magnitude[k] & mask) != 0;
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
  BitCounter counter;
  CodeCoeffs(block, counter);
  return counter.count;
}

void PutDctCoeffs(VideoBitWriter& writer, const int16_t block[64]) {
  WriterSink sink{writer};
  CodeCoeffs(block, sink);
}

void PlanResidue(const int8_t residue[64], ResiduePlan& plan) {
  plan.needed = 0;
  for (int i = 0; i < 64; ++i) {
    const int32_t v = residue[i];
    plan.needed += static_cast<uint32_t>(std::popcount(static_cast<uint32_t>(v < 0 ? -v : v)));
  }
  plan.recorded = 0;
  BitCounter counter;
  CodeResidue(residue, counter, [&](uint8_t position, int8_t value) {
    plan.updates[plan.recorded++] = {static_cast<uint16_t>(counter.count), position, value};
    return plan.recorded < ResiduePlan::kMaxUpdates;
  });
  plan.fullBits = plan.needed < ResiduePlan::kMaxUpdates ? counter.count : 0;
}

void PutResidue(VideoBitWriter& writer, const int8_t residue[64], uint32_t limit) {
  WriterSink sink{writer};
  uint32_t updates = 0;
  CodeResidue(residue, sink, [&](uint8_t, int8_t) { return ++updates <= limit; });
}

}  // namespace zelk::enc
