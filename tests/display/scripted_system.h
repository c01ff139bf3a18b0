// A scripted stand-in for a display back end's system calls: a screen of its own in memory, the
// window's place on it, surfaces as byte arrays, and a log of the copies asked for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/display/displaysystem.h"

namespace zelk::display::test {

struct FakeSurface {
  SurfaceKind kind;
  uint32_t fourCC, width, height;
  int32_t pitch;
  std::vector<uint8_t> bytes;
  int locks = 0;
};

struct Copy {
  Box src, dst;
};

struct Script {
  // Screen and window.
  uint32_t screenWidth = 1024, screenHeight = 768, bits = 32;
  SurfaceFormat primaryFormat{0, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0};
  bool is565 = true;
  WindowMetrics window{96, 70, 200, 150, 100, 90, 192, 126, 1, 0};
  // Modes: the sizes the screen can run, and the depth it then reports for each asked depth
  // (0 = as asked).
  std::vector<std::pair<uint32_t, uint32_t>> modes{{640, 480}, {800, 600}};
  uint32_t reportedDepth[33] = {};
  uint32_t userBits = 32;
  std::vector<std::string> modeLog;  // "change 640x480x16", "restore"
  // Video surfaces.
  bool videoAvailable = true;
  uint32_t overlayCaps = 0, blitCaps = 0;
  std::vector<LockResult> lockResults;  // consumed by the next locks; then kOk
  bool restoreWorks = true;
  int restores = 0;
  FakeSurface primary{SurfaceKind::kOffscreenVideo, 0, 1024, 768, 4096, {}};
  std::vector<FakeSurface*> surfaces;
  // Copies and overlay placements.
  std::vector<Copy> copies;    // blitSurface and blitDib
  std::vector<Copy> keyFills;  // fillKey: dst only
  std::vector<Copy> overlays;  // updateOverlay shows
  int overlayHides = 0;
  // Cursor.
  bool mouse = true;
  int32_t cursorX = 0, cursorY = 0;
  int cursorCount = 0;
  int hideCalls = 0;
  int probes = 0;
  int probeAnswer = 0;
};

// Starts a fresh script and installs the stand-in for both kinds of style.
Script& UseScript();
// Puts the built-in back ends back and forgets the process-wide display state.
void DropScript();

}  // namespace zelk::display::test
