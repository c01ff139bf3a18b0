#include "platform/nuvtopologyorder.h"

namespace {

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
  for (uint32_t p = packageCount; p-- > 0;) {
    uint64_t& package = packages[p];
    for (uint32_t b = 0; b < kNuvMaxProcessors; ++b) {
      if (!(package & Bit(b))) continue;
      if (front <= back) out->order[front++] = static_cast<uint8_t>(b);
      package &= ~Bit(b);
      uint64_t* core = nullptr;
      for (uint32_t c = 0; c < coreCount && !core; ++c) {
        if (cores[c] & Bit(b)) core = &cores[c];
      }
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
  for (uint32_t i = 0; i < h; ++i) order[h + i] = static_cast<uint8_t>(order[h - 1 - i] + h);
}

}  // namespace

void NuvTopologyOrder(const NuvTopologyFacts& facts, NuvTopology* out) {
  *out = NuvTopology{};
  const uint32_t count = facts.processorCount;
  out->processorCount = count == 0 ? 1 : count > kNuvMaxProcessors ? kNuvMaxProcessors : count;
  uint64_t cores[kNuvMaxProcessors];
  uint64_t packages[kNuvMaxProcessors];
  const uint32_t coreCount =
      facts.coreCount < out->processorCount ? facts.coreCount : out->processorCount;
  uint32_t packageCount =
      facts.packageCount < out->processorCount ? facts.packageCount : out->processorCount;
  uint64_t allCores = 0;
  for (uint32_t c = 0; c < coreCount; ++c) allCores |= cores[c] = facts.cores[c];
  for (uint32_t p = 0; p < packageCount; ++p) packages[p] = facts.packages[p];
  if (packageCount == 0 && coreCount > 0) {
    packages[0] = allCores;
    packageCount = 1;
  }
  if (packageCount > 0) {
    OrderFromMasks(cores, coreCount, packages, packageCount, out);
  } else {
    OrderFromCount(facts.hyperThreading, out);
  }
}
