// The back-end table. Which entries exist is decided by the build (one option per back end).
#include "sdk/display/displaybackends.h"

namespace zelk::display {
namespace {

constexpr DisplayBackEnd kBackEnds[] = {
#if defined(ZELK_DISPLAY_SDL2)
    {"sdl2", SdlDisplaySystem},
#endif
#if defined(ZELK_DISPLAY_GDI)
    {"gdi", GdiDisplaySystem},
#endif
#if defined(ZELK_DISPLAY_DDRAW)
    {"ddraw", DirectDrawDisplaySystem},
#endif
    {"none", nullptr},
};

// Serves nothing: what a build without a fitting back end finds.
constexpr DisplaySystem kNoSystem{};

const DisplaySystem* g_dib;
const DisplaySystem* g_video;

// The first built back end whose record has the entry.
const DisplaySystem* FirstWith(bool video) {
  for (const DisplayBackEnd& b : kBackEnds) {
    if (!b.system) continue;
    const DisplaySystem* s = b.system();
    if (video ? s->connect != nullptr : s->createDib != nullptr) return s;
  }
  return &kNoSystem;
}

}  // namespace

const DisplayBackEnd* DisplayBackEnds(uint32_t* count) {
  *count = static_cast<uint32_t>(sizeof(kBackEnds) / sizeof(kBackEnds[0])) - 1;
  return kBackEnds;
}

const DisplaySystem* DibSystem() {
  return g_dib ? g_dib : g_dib = FirstWith(false);
}

const DisplaySystem* VideoSystem() {
  return g_video ? g_video : g_video = FirstWith(true);
}

void InstallDisplaySystems(const DisplaySystem* dib, const DisplaySystem* video) {
  g_dib = dib;
  g_video = video;
}

}  // namespace zelk::display
