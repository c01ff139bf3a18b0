/*
 * Keeps one process-wide display state for two kinds of user: video surfaces, connected through
 * VideoSystem, and DIB drawing, which goes through DibSystem. Each side counts its users, so the
 * first acquire does the set-up and the last release undoes it. A requested mode waits in the
 * state until an acquire that may change the screen uses and clears it. The cursor functions keep
 * their cached size and test answer in the same state.
 */
#include "sdk/display/displaymode.h"

#include <algorithm>

#include "sdk/display/displayrules.h"

namespace zelk::display {
namespace {

DisplayState g_state;

constexpr uint32_t kSizes[13][2] = {{320, 200},  {320, 240},  {320, 400},  {400, 300}, {480, 360},
                                    {512, 384},  {640, 400},  {640, 480},  {800, 600}, {960, 720},
                                    {1024, 768}, {1152, 864}, {1280, 1024}};
// Hundreds of the option value -> depth code.
constexpr uint32_t kDepthCodes[7] = {16, 24, 32, 8, 1, 2, 3};

// A zero in any field means no request, which is also how a used request is left.
bool Requested() {
  const RequestedMode& r = g_state.requested;
  return r.width && r.height && r.depthCode;
}

}  // namespace

DisplayState& State() {
  return g_state;
}

// Forgets the counts and cached values without disconnecting or restoring a mode, so it belongs
// where nothing is held any more.
void ResetDisplayState() {
  g_state = DisplayState{};
}

// Codes 8, 16, 24 and 32 mean exactly that depth; 1, 2 and 3 stand for lists tried in order, so
// code 1 tries 16, then 32, then 24. An unknown code gives null and a count of 0.
const uint32_t* DepthSequence(uint32_t depthCode, uint32_t* count) {
  static constexpr uint32_t k16[] = {16}, k24[] = {24}, k32[] = {32}, k8[] = {8};
  static constexpr uint32_t kHigh[] = {16, 32, 24}, kTrue[] = {32, 24, 16}, kTrueOnly[] = {32, 24};
  switch (depthCode) {
    case 16:
      return *count = 1, k16;
    case 24:
      return *count = 1, k24;
    case 32:
      return *count = 1, k32;
    case 8:
      return *count = 1, k8;
    case 1:
      return *count = 3, kHigh;
    case 2:
      return *count = 3, kTrue;
    case 3:
      return *count = 2, kTrueOnly;
    default:
      return *count = 0, nullptr;
  }
}

// The hundreds choose the depth code and the rest the size, counted from 1: 408 gives 640 by 480
// with depth code 1. A refused value leaves out untouched.
bool ModeOfOption(uint32_t optionValue, RequestedMode* out) {
  const uint32_t hundreds = optionValue / 100, code = optionValue % 100;
  if (hundreds >= 7 || code < 1 || code > 13) return false;
  *out = RequestedMode{kSizes[code - 1][0], kSizes[code - 1][1], kDepthCodes[hundreds]};
  return true;
}

// Has no return value: after a failed first acquire, connections is still 0. Later acquires just
// add to the count, and their arguments are ignored.
void DirectDrawAcquire(int exclusive, void* window) {
  if (g_state.connections > 0) {
    ++g_state.connections;
    return;
  }
  const DisplaySystem& sys = *VideoSystem();
  if (!sys.connect) return;
  const bool takeScreen = exclusive && Requested();
  if (!sys.connect(window, takeScreen)) return;
  if (takeScreen) {
    uint32_t count = 0;
    const uint32_t* depths = DepthSequence(g_state.requested.depthCode, &count);
    for (uint32_t i = 0; i < count; ++i) {
      if (!sys.setExclusiveMode(g_state.requested.width, g_state.requested.height, depths[i]))
        continue;
      g_state.exclusive = true;
      // A mode that was set but reports another depth doesn't end the search. If no later depth
      // matches, the last mode that could be set stays.
      if (sys.screenBits(window) == depths[i]) break;
    }
    // The request is spent even if every depth was refused, so it can't affect a later acquire.
    g_state.requested = RequestedMode{};
  }
  if (!sys.createPrimary()) {
    sys.disconnect();
    g_state.exclusive = false;
    return;
  }
  // Everything from here on is read after the mode change, because depth, masks and screen size
  // describe the mode now running.
  uint32_t overlayCaps = 0, blitCaps = 0;
  sys.capabilities(&overlayCaps, &blitCaps);
  g_state.overlayStretch = StretchSetFromCaps(overlayCaps);
  g_state.blitStretch = StretchSetFromCaps(blitCaps);
  SurfaceFormat primary{};
  sys.surfaceFormat(sys.primary(), &primary);
  g_state.bytesPerPixel = primary.bitCount / 8;
  sys.screenSize(window, &g_state.screenWidth, &g_state.screenHeight);
  g_state.bitsPerPixel = sys.screenBits(window);
  g_state.colourKey = ColourKey(g_state.bitsPerPixel, primary.redMask, primary.blueMask);
  ++g_state.connections;
}

void DirectDrawRelease() {
  if (g_state.connections == 0 || --g_state.connections > 0) return;
  VideoSystem()->disconnect();  // gives the screen back when it ran a mode of its own
  g_state.exclusive = false;
}

// Returns 0 without counting while video surfaces are connected; a caller that got 0 must not call
// DisplayModeRelease.
int DisplayModeAcquire(void* window, int apply) {
  if (g_state.connections > 0) return 0;
  const DisplaySystem& sys = *DibSystem();
  if (apply && Requested() && sys.changeMode) {
    const RequestedMode r = g_state.requested;
    uint32_t count = 0;
    const uint32_t* depths = DepthSequence(r.depthCode, &count);
    bool matched = false;
    for (uint32_t i = 0; i < count && !matched; ++i) {
      if (!sys.changeMode(window, r.width, r.height, depths[i])) continue;
      g_state.modeChanged = true;
      g_state.modeWindow = window;
      // A mode counts as matched only if the screen then reports the depth asked for; otherwise it
      // is undone before the next try.
      matched = sys.screenBits(window) == depths[i];
      if (!matched) sys.restoreMode(window);
    }
    // When no listed depth worked, the size is asked for once more with depth 0.
    if (!matched && sys.changeMode(window, r.width, r.height, 0)) {
      g_state.modeChanged = true;
      g_state.modeWindow = window;
    }
    g_state.requested = RequestedMode{};
  }
  if (sys.screenSize) sys.screenSize(window, &g_state.screenWidth, &g_state.screenHeight);
  g_state.bitsPerPixel = sys.screenBits ? sys.screenBits(window) : 0;
  g_state.bytesPerPixel = g_state.bitsPerPixel / 8;
  ++g_state.modeReferences;
  return 1;
}

void DisplayModeRelease() {
  if (g_state.modeReferences == 0 || --g_state.modeReferences > 0) return;
  if (!g_state.modeChanged) return;
  g_state.modeChanged = false;
  DibSystem()->restoreMode(g_state.modeWindow);
}

// Answers from the cache while the cursor and the primary's address and pitch are unchanged, which
// spares the visible probe.
int SoftwareCursorTest(void* primary, void* cursor) {
  const DisplaySystem& sys = *VideoSystem();
  if (!sys.mousePresent || !sys.mousePresent()) return 0;
  Locked locked{};
  LockResult r = sys.lock(primary, &locked);
  if (r == LockResult::kLost && sys.restore(primary)) r = sys.lock(primary, &locked);
  if (r != LockResult::kOk) return 0;
  // The lock was needed just for the address and pitch; the probe gets the surface unlocked, since
  // it may lock it itself.
  sys.unlock(primary);
  if (g_state.cursorCached && cursor == g_state.cachedCursor &&
      locked.memory == g_state.cachedAddress && locked.pitch == g_state.cachedPitch)
    return g_state.cachedAnswer;
  const int answer = sys.probeSoftwareCursor ? sys.probeSoftwareCursor(primary, cursor, locked) : 0;
  g_state.cursorCached = true;
  g_state.cachedCursor = cursor;
  g_state.cachedAddress = locked.memory;
  g_state.cachedPitch = locked.pitch;
  g_state.cachedAnswer = answer;
  return answer;
}

// Returns how many hide calls were made, for the caller to pass to CursorShow; 0 means the cursor
// was left alone.
uint32_t CursorHideIfOver(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  const DisplaySystem& sys = *VideoSystem();
  if (!sys.cursorPosition || !sys.showCursor) return 0;
  if (!g_state.cursorSizeKnown) {
    sys.cursorSize(&g_state.cursorWidth, &g_state.cursorHeight);
    g_state.cursorSizeKnown = true;
  }
  int32_t cx = 0, cy = 0;
  sys.cursorPosition(&cx, &cy);
  // The sums are 64-bit so they can't overflow. A 32-wide cursor at 90 and an area from 100 to 150
  // overlap by 122 - 100 = 22; touching edges give 0 and count as apart.
  const int64_t overlapX =
      std::min<int64_t>(int64_t(cx) + g_state.cursorWidth, int64_t(x) + width) -
      std::max<int64_t>(cx, x);
  const int64_t overlapY =
      std::min<int64_t>(int64_t(cy) + g_state.cursorHeight, int64_t(y) + height) -
      std::max<int64_t>(cy, y);
  if (overlapX <= 0 || overlapY <= 0) return 0;
  uint32_t calls = 0;
  while (calls < 64) {  // a display count that never goes negative must not hang the lock
    ++calls;
    if (sys.showCursor(0) < 0) break;
  }
  return calls;
}

// Needs the exact count from CursorHideIfOver, as each hide lowered the display count by one.
void CursorShow(uint32_t count) {
  const DisplaySystem& sys = *VideoSystem();
  for (uint32_t i = 0; i < count && sys.showCursor; ++i) sys.showCursor(1);
}

}  // namespace zelk::display
