// The bits of the video decode flags and the movie flag that the video decoder looks at.
#pragma once
#include <cstdint>

namespace zelk {

inline constexpr uint32_t kDecodeAlphaPlane = 0x100000;  // when the movie's frames carry one
inline constexpr uint32_t kDecodeSkipChroma = 0x20000;
// Versions 'f' to 'h': no luma length word, and colours coded as sign and magnitude.
inline constexpr uint32_t kDecodeOldLayout = 0x8000;
inline constexpr uint32_t kDecodeSkipLuma = 0x200;

// Movie flag: every frame carries an alpha plane first.
inline constexpr uint32_t kMovieHasAlpha = 0x100000;

}  // namespace zelk
