// Monotonic millisecond clock of the platform layer.
#pragma once
#include <cstdint>

// Milliseconds since the first call; never steps backwards. Unsigned 32-bit, wraps after ~49 days.
uint32_t NuvMilliseconds();
