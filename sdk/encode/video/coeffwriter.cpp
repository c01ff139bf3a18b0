#include "sdk/encode/video/coeffwriter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "sdk/decode/video/dct.h"

namespace zelk::enc {
namespace {

// The significance coder: walks the same list of groups as the reader, deciding each bit from the
// magnitudes. A group's bit is 1 when any value it still stands for reaches the pass's mask.
class SignificanceCoder {
 public:
  enum Mode { kTwenty, kSixteen, kFour, kSingle, kRemoved };
  struct Entry {
    int index;
    Mode mode;
  };

  SignificanceCoder(VideoBitWriter& writer, const uint32_t magnitude[64],
                    std::vector<Entry> initial)
      : writer_(writer), magnitude_(magnitude), list_(std::move(initial)) {}

  // One pass at `mask`. onNew(index) writes what follows a value that became significant and
  // returns false to stop all writing; the pass then returns false.
  template <class OnNew>
  bool Pass(uint32_t mask, OnNew&& onNew) {
    mask_ = mask;
    std::vector<Entry> front;  // singles for the next pass, in the order they were found
    auto codeFour = [&](int first) {
      for (int v = first; v < first + 4; ++v) {
        const bool significant = magnitude_[v] >= mask_;
        writer_.PutBit(significant ? 0 : 1);
        if (!significant) {
          front.push_back({v, kSingle});
        } else if (!onNew(v)) {
          return false;
        }
      }
      return true;
    };
    for (size_t e = 0; e < list_.size(); ++e) {
      while (list_[e].mode != kRemoved) {
        const Entry entry = list_[e];
        const bool open = AnySignificant(entry);
        writer_.PutBit(open ? 1 : 0);
        if (!open) break;
        if (entry.mode == kTwenty) {
          list_[e] = {entry.index + 4, kSixteen};
          if (!codeFour(entry.index)) return false;
        } else if (entry.mode == kSixteen) {
          list_[e].mode = kFour;
          for (int step = 4; step <= 12; step += 4) list_.push_back({entry.index + step, kFour});
        } else {
          list_[e].mode = kRemoved;
          const bool more = entry.mode == kFour ? codeFour(entry.index) : onNew(entry.index);
          if (!more) return false;
        }
      }
    }
    // The reader inserts singles at the front as it meets them, so it walks them newest first.
    std::erase_if(list_, [](const Entry& entry) { return entry.mode == kRemoved; });
    list_.insert(list_.begin(), front.rbegin(), front.rend());
    return true;
  }

 private:
  bool AnySignificant(const Entry& entry) const {
    static constexpr int kSpan[] = {20, 16, 4, 1};
    const uint32_t* first = magnitude_ + entry.index;
    return std::any_of(first, first + kSpan[entry.mode], [&](uint32_t m) { return m >= mask_; });
  }

  VideoBitWriter& writer_;
  const uint32_t* magnitude_;
  std::vector<Entry> list_;
  uint32_t mask_ = 0;
};

}  // namespace

bool WriteDctCoeffs(VideoBitWriter& writer, const int16_t block[64]) {
  int32_t value[64];  // in coded order; index 0 is never coded
  uint32_t magnitude[64];
  uint32_t largest = 0;
  for (int k = 0; k < 64; ++k) {
    value[k] = k == 0 ? 0 : block[CoeffScan[k]];
    magnitude[k] = static_cast<uint32_t>(std::abs(value[k]));
    largest = std::max(largest, magnitude[k]);
  }
  if (largest > 0x7FFF) return false;

  const uint32_t passes = static_cast<uint32_t>(std::bit_width(largest));
  writer.Put(passes, 4);
  SignificanceCoder coder(writer, magnitude,
                          {{4, SignificanceCoder::kTwenty},
                           {24, SignificanceCoder::kTwenty},
                           {44, SignificanceCoder::kTwenty},
                           {1, SignificanceCoder::kSingle},
                           {2, SignificanceCoder::kSingle},
                           {3, SignificanceCoder::kSingle}});
  for (uint32_t bits = passes; bits != 0; --bits) {
    const uint32_t top = 1u << (bits - 1);
    coder.Pass(top, [&](int k) {
      // The bits below the top bit, then the sign where the top bit would be.
      writer.Put((magnitude[k] & (top - 1)) | (value[k] < 0 ? top : 0), bits);
      return true;
    });
  }
  return true;
}

uint32_t WriteResidue(VideoBitWriter& writer, const int8_t residue[64], uint32_t limit) {
  uint32_t magnitude[64];  // in coded order
  uint32_t largest = 0;
  uint32_t needed = 0;  // one update per significant value and per further 1 bit
  for (int k = 0; k < 64; ++k) {
    magnitude[k] = static_cast<uint32_t>(std::abs(int32_t{residue[CoeffScan[k]]}));
    largest = std::max(largest, magnitude[k]);
    if (magnitude[k] != 0) needed += static_cast<uint32_t>(std::popcount(magnitude[k]));
  }
  const uint32_t topBit = largest == 0 ? 0 : static_cast<uint32_t>(std::bit_width(largest)) - 1;
  writer.Put(topBit, 3);

  SignificanceCoder coder(writer, magnitude,
                          {{4, SignificanceCoder::kTwenty},
                           {24, SignificanceCoder::kTwenty},
                           {44, SignificanceCoder::kTwenty},
                           {0, SignificanceCoder::kFour}});
  std::vector<int> significant;  // coded indices in the order they became significant
  uint32_t updates = 0;
  for (int bit = static_cast<int>(topBit); bit >= 0; --bit) {
    const uint32_t mask = 1u << bit;
    const size_t earlier = significant.size();
    for (size_t i = 0; i < earlier; ++i) {
      const bool set = (magnitude[significant[i]] & mask) != 0;
      writer.PutBit(set ? 1 : 0);
      if (set && ++updates > limit) return needed;
    }
    const bool more = coder.Pass(mask, [&](int k) {
      significant.push_back(k);
      writer.PutBit(residue[CoeffScan[k]] < 0 ? 1 : 0);
      return ++updates <= limit;
    });
    if (!more) break;
  }
  return needed;
}

}  // namespace zelk::enc
