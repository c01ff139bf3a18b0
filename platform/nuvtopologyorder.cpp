/*
 * Turns processor masks, or failing those a bare count, into the order in which threads are
 * placed. NuvTopologyOrder clips the masks to the allowed set and picks one route: masks where
 * there are any, otherwise a guess from the count, filtered when a set is known. FillGaps runs
 * last on every route and relies on unfilled entries still holding 0xFF.
 */
#include "platform/nuvtopologyorder.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kNoEntry = 0xFF;

uint64_t Bit(uint32_t n) {
  return uint64_t{1} << n;
}

// Fills the order from both ends: each package's first processor of every core at the front, the
// core's other processors at the back.
void OrderFromMasks(uint64_t* cores, uint32_t coreCount, uint64_t* packages, uint32_t packageCount,
                    NuvTopology* out) {
  int32_t front = 0;
  int32_t back = static_cast<int32_t>(out->processorCount) - 1;
  uint32_t siblings = 0;
  // With cores {0,1} and {2,3} in one package, 0 goes to the front and 1 to the back, then 2 and 3
  // likewise, giving 0, 2, 3, 1. Placed bits are cleared from both masks, so a sibling is not met
  // again as a first processor.
  for (uint32_t p = packageCount; p-- > 0;) {
    uint64_t& package = packages[p];
    for (uint32_t b = 0; b < kNuvMaxProcessors; ++b) {
      if (!(package & Bit(b))) continue;
      // The masks may name more processors than the list has room for; front passing back means it
      // is full.
      if (front <= back) out->order[front++] = static_cast<uint8_t>(b);
      package &= ~Bit(b);
      uint64_t* core = nullptr;
      for (uint32_t c = 0; c < coreCount && !core; ++c) {
        if (cores[c] & Bit(b)) core = &cores[c];
      }
      // A processor that no core mask names keeps its front place and has no siblings.
      if (!core) continue;
      *core &= ~Bit(b);
      for (uint32_t i = kNuvMaxProcessors - 1; i > b; --i) {
        if (!(*core & Bit(i))) continue;
        if (front <= back) out->order[back--] = static_cast<uint8_t>(i);
        ++siblings;
        package &= ~Bit(i);
        *core &= ~Bit(i);
      }
    }
  }
  out->siblingCount = siblings < kNuvMaxProcessors ? siblings : kNuvMaxProcessors;
}

// Needs a processorCount of at least 1, since order[n - 1] is written; the caller's clamp ensures
// it.
void OrderFromCount(bool hyperThreading, NuvTopology* out) {
  const uint32_t n = out->processorCount;
  uint8_t* order = out->order;
  if (!hyperThreading) {
    for (uint32_t i = 0; i + 1 < n; ++i) order[i] = static_cast<uint8_t>(i + 1);
    order[n - 1] = 0;
    return;
  }
  out->siblingCount = n / 2;
  uint32_t m = n;
  // An odd count puts the last processor first and leaves an even number to pair up.
  if (n % 2) {
    order[0] = static_cast<uint8_t>(n - 1);
    ++order;
    m = n - 1;
  }
  const uint32_t h = m / 2;
  if (m % 4 == 0) {
    for (uint32_t i = 0; i < m / 4; ++i) {
      order[i] = static_cast<uint8_t>(2 * i + 1);
      order[m / 4 + i] = static_cast<uint8_t>(2 * i);
    }
  } else {
    for (uint32_t i = 0; i < h; ++i) order[i] = static_cast<uint8_t>(i + 1);
    order[h - 1] = 0;
  }
  // Takes processor k and k + h as siblings and appends them in reverse: 8 processors give 1, 3,
  // 0, 2, then 6, 4, 7, 5; 6 give 1, 2, 0, then 3, 5, 4.
  for (uint32_t i = 0; i < h; ++i) order[h + i] = static_cast<uint8_t>(order[h - 1 - i] + h);
}

// Fills the entries that no mask named (still kNoEntry) with the set's processors missing from the
// list, in ascending order; they sit between the cores' first processors and the siblings.
void FillGaps(uint64_t set, NuvTopology* out) {
  uint64_t missing = set;
  for (uint32_t i = 0; i < out->processorCount; ++i) {
    if (out->order[i] != kNoEntry) missing &= ~Bit(out->order[i]);
  }
  for (uint32_t i = 0; i < out->processorCount && missing; ++i) {
    if (out->order[i] != kNoEntry) continue;
    out->order[i] = static_cast<uint8_t>(std::countr_zero(missing));
    missing &= missing - 1;
  }
}

// The guessed order knows no cores: it keeps the set's entries in their places and counts those of
// the sibling half.
void KeepAllowed(const NuvTopology& full, uint64_t allowed, NuvTopology* out) {
  uint32_t kept = 0;
  uint32_t siblings = 0;
  for (uint32_t i = 0; i < full.processorCount; ++i) {
    if (!(allowed & Bit(full.order[i]))) continue;
    out->order[kept++] = full.order[i];
    // The sibling half is the tail of the full list: from 1, 3, 0, 2, 6, 4, 7, 5 the set {0, 1, 4,
    // 5} keeps 1, 0, 4, 5 and counts two siblings.
    if (i >= full.processorCount - full.siblingCount) ++siblings;
  }
  out->siblingCount = siblings;
}

}  // namespace

void NuvTopologyOrder(const NuvTopologyFacts& facts, NuvTopology* out) {
  *out = NuvTopology{};
  std::memset(out->order, kNoEntry, sizeof out->order);
  const uint32_t count = facts.processorCount;
  const uint32_t known = count == 0 ? 1 : count > kNuvMaxProcessors ? kNuvMaxProcessors : count;
  const bool restricted = facts.allowed != 0;
  const uint64_t allowed = restricted ? facts.allowed : ~uint64_t{0};
  // With a set, its size replaces the reported count, so it may include processors numbered at or
  // above `known`; the guess misses those and FillGaps appends them.
  out->processorCount = restricted ? static_cast<uint32_t>(std::popcount(allowed)) : known;
  out->allowed = allowed;
  out->placeThreads = !facts.placementOff;

  uint64_t cores[kNuvMaxProcessors];
  uint64_t packages[kNuvMaxProcessors];
  const uint32_t coreCount = facts.coreCount < known ? facts.coreCount : known;
  uint32_t packageCount = facts.packageCount < known ? facts.packageCount : known;
  uint64_t allCores = 0;
  for (uint32_t c = 0; c < coreCount; ++c) allCores |= cores[c] = facts.cores[c] & allowed;
  for (uint32_t p = 0; p < packageCount; ++p) packages[p] = facts.packages[p] & allowed;
  // Cores without packages are treated as one package holding them all.
  if (packageCount == 0 && coreCount > 0) {
    packages[0] = allCores;
    packageCount = 1;
  }
  if (packageCount > 0) {
    OrderFromMasks(cores, coreCount, packages, packageCount, out);
  } else if (!restricted) {
    OrderFromCount(facts.hyperThreading, out);
  } else {
    NuvTopology full{};
    full.processorCount = known;
    OrderFromCount(facts.hyperThreading, &full);
    KeepAllowed(full, allowed, out);
  }
  // Shifting a 64-bit value by 64 is undefined, so the full set is written out separately.
  FillGaps(restricted ? allowed : (known == 64 ? ~uint64_t{0} : Bit(known) - 1), out);
}

bool NuvThreadPlacementOff() {
  const char* value = std::getenv("NUV_NO_THREAD_PLACEMENT");
  return value && value[0] == '1';
}

bool NuvMayPlaceOn(const NuvTopology& topology, int32_t processor) {
  // The range tests come before the shift, which is undefined for a negative or too large
  // processor number.
  return topology.placeThreads && processor >= 0 &&
         processor < static_cast<int32_t>(kNuvMaxProcessors) && (topology.allowed >> processor & 1);
}
