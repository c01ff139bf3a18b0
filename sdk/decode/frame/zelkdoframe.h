// Decoding one frame: the prologue and epilogue on the caller's thread, and the work, once for
// the whole frame or in two parts that run on two async threads at once.
#pragma once
#include <cstdint>

struct ZelkMovie;

namespace zelk {

// Parts of a frame. Version 'i' stores the luma length, so its luma can be decoded apart from
// the rest; older versions do all their work in part 2.
inline constexpr uint32_t kPartLuma = 1;
inline constexpr uint32_t kPartRest = 2;  // audio, chroma and alpha
inline constexpr uint32_t kPartWhole = 3;

// The prologue: the movie, or null when there is nothing to decode (already decoded, read error).
ZelkMovie* ZelkDecodeBegin(ZelkMovie* movie, uint32_t now);
// The work of `parts` on a worker thread: 1 when it ran, 0 when it refused (closing, read error).
uint32_t ZelkDecodeCore(ZelkMovie* movie, uint32_t parts);
// The epilogue, after every part has finished: flips the picture (unless the parts could not
// make one) and records the timings.
void ZelkDecodeEnd(ZelkMovie* movie, uint32_t now, bool pictureMade = true);

// The video decode flags of one part.
uint32_t PartDecodeFlags(uint32_t openFlags, uint32_t parts);

}  // namespace zelk
