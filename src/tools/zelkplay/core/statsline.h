// The statistics line of /Q: its text from the realtime figures, and the sample text whose size
// sets the line's area.
#ifndef ZELKPLAY_CORE_STATSLINE_H
#define ZELKPLAY_CORE_STATSLINE_H

#include <string>

#include "zelk/zelk.h"

namespace zelkplay {

constexpr const char kStatsSample[] =
    "Fre: 2000, FPS: 100.0, Buf: 100%, Vid: 55%, Aud: 55%, Blit: 55%, Read: 55%, Back: 55%, "
    "Rate: 1000000";

std::string StatsLineText(const ZelkRealtimeStats& r);

}  // namespace zelkplay

#endif
