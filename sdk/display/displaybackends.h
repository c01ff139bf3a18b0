// The display back ends built into this library: one entry each, the platform's first.
#pragma once
#include <cstdint>

#include "sdk/display/displaysystem.h"

namespace zelk::display {

struct DisplayBackEnd {
  const char* name;                  // "sdl2", "gdi", "ddraw"
  const DisplaySystem* (*system)();  // the back end's record of system calls
};

const DisplayBackEnd* DisplayBackEnds(uint32_t* count);

// Each back end's folder defines its entry.
const DisplaySystem* SdlDisplaySystem();
const DisplaySystem* GdiDisplaySystem();
const DisplaySystem* DirectDrawDisplaySystem();

}  // namespace zelk::display
