// Making a frame current: where its packet lies and starting its read.
#pragma once
#include <cstdint>

struct ZelkMovie;

namespace zelk {

// Makes frame `number` (from 1; 0 counts as 1; at most frameCount) current and starts reading its
// packet: at once when the read-ahead already holds it, else by the IO thread or the decode's
// wait.
void ZelkSetFrame(ZelkMovie* movie, uint32_t number);

}  // namespace zelk
