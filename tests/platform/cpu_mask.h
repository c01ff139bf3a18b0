// Runs kernels at each processor-feature level through the platform's mask.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/nuvcpu.h"

namespace zelk::testing {

// Sets the process-wide feature mask for a scope and puts the previous one back.
class ScopedCpuMask {
 public:
  explicit ScopedCpuMask(uint32_t mask) : previous_(NuvSetCpuMask(mask)) {}
  ~ScopedCpuMask() { NuvSetCpuMask(previous_); }
  ScopedCpuMask(const ScopedCpuMask&) = delete;
  ScopedCpuMask& operator=(const ScopedCpuMask&) = delete;

 private:
  uint32_t previous_;
};

// The distinct feature words this processor gives as the mask opens one bit of the chain after
// the other: the portable level (0) first, everything it has last.
inline std::vector<uint32_t> CpuLevels() {
  uint32_t all;
  {
    ScopedCpuMask open(~0u);
    all = NuvCpuFeatures();
  }
  std::vector<uint32_t> levels = {0};
  uint32_t mask = NUV_CPU_3DNOW;
  for (uint32_t bit : kNuvCpuChain) {
    mask |= bit;
    const uint32_t word = NuvCpuMasked(all, mask);
    if (word != levels.back()) levels.push_back(word);
  }
  return levels;
}

// Calls body(features) once per level with the mask set to that level.
template <class Body>
void ForEachCpuLevel(Body&& body) {
  for (uint32_t level : CpuLevels()) {
    ScopedCpuMask scoped(level);
    body(NuvCpuFeatures());
  }
}

}  // namespace zelk::testing
