// Temporary-row emitters and wideners, and the two line-doubling wrappers.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"

namespace zelk {

uint8_t* EmitCopy(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
// 4-byte temporary pixels to 3-byte pixels (bytes 0, 1, 2 of each), once or twice.
uint8_t* EmitPack24(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
uint8_t* EmitPack24Twice(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
// Every pixel of the given size written twice.
uint8_t* Widen32(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
uint8_t* Widen16(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
uint8_t* Widen8(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
// Packed YUV pairs become two pairs that each repeat one luma sample; a lone pixel is repeated.
uint8_t* WidenYuy2(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
uint8_t* WidenUyvy(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);

// The saved emitter for the line at out and again for the line below; returns the first result.
uint8_t* EmitTwice(ConvertCursor* c, uint8_t* out, const uint8_t* start, const uint8_t* end);
// The base kernel for the line at dest and again, from the same samples, for the line below.
uint32_t ConvertTwice(ConvertCursor* c, uint32_t count, uint32_t x);

}  // namespace zelk
