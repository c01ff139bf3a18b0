// YV12 destination: luma rows copied, chroma rows copied into their own planes on even rows.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"

namespace zelk {

uint32_t Yv12Copy(ConvertCursor* c, uint32_t count, uint32_t x);
// Every luma and chroma byte written twice (width doubling).
uint32_t Yv12CopyDoubled(ConvertCursor* c, uint32_t count, uint32_t x);

}  // namespace zelk
