// Milliseconds from readings of the high-resolution performance counter.
#pragma once
#include <cstdint>

// Counter ticks at `frequency` per second as milliseconds, truncated to 32 bits. Split into whole
// seconds and the rest so that the product cannot overflow however long the clock runs.
constexpr uint32_t NuvCounterMilliseconds(uint64_t ticks, uint64_t frequency) {
  const uint64_t ms = ticks / frequency * 1000u + ticks % frequency * 1000u / frequency;
  return static_cast<uint32_t>(ms);
}
