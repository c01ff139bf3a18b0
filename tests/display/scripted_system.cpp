/*
 * Answers the display code's system calls from one shared script, so that tests can choose what
 * the screen, surfaces and cursor do and then read what was asked of them. UseScript clears the
 * script, resets the display state and installs two tables of callbacks, one for DIB styles and
 * one that adds the video calls. The callbacks read their answers from the script and write logs,
 * counters and surfaces back into it. A test therefore calls UseScript first, sets its answers
 * before the display code asks for them, and ends with DropScript.
 */
#include "tests/display/scripted_system.h"

#include <algorithm>

#include "sdk/display/displaymode.h"

namespace zelk::display::test {
namespace {

// The callbacks are plain functions and several take no context argument, so their state has to be
// global. Only one script can be active at a time.
Script g_script;
bool g_connected;

int MeasureWindow(void*, WindowMetrics* m) {
  *m = g_script.window;
  return 1;
}
void ScreenSize(void*, uint32_t* w, uint32_t* h) {
  *w = g_script.screenWidth;
  *h = g_script.screenHeight;
}
uint32_t ScreenBits(void*) {
  return g_script.bits;
}

int ChangeMode(void*, uint32_t w, uint32_t h, uint32_t bits) {
  // Logged before the size is looked up, so refused requests appear in modeLog too.
  g_script.modeLog.push_back("change " + std::to_string(w) + "x" + std::to_string(h) + "x" +
                             std::to_string(bits));
  if (std::find(g_script.modes.begin(), g_script.modes.end(), std::make_pair(w, h)) ==
      g_script.modes.end())
    return 0;
  g_script.screenWidth = w;
  g_script.screenHeight = h;
  // A depth of 0 keeps the present one. Otherwise reportedDepth may replace the answer: with
  // reportedDepth[16] = 15, a request for 16 bits leaves the screen reporting 15. The table has 33
  // entries, so bits must not exceed 32.
  if (bits) g_script.bits = g_script.reportedDepth[bits] ? g_script.reportedDepth[bits] : bits;
  return 1;
}
void RestoreMode(void*) {
  g_script.modeLog.push_back("restore");
  g_script.bits = g_script.userBits;
}
int Screen16Is565(void*) {
  return g_script.is565;
}

void* CreateDib(void*, uint32_t w, uint32_t h, uint32_t bytes, const uint32_t*, int32_t pitch,
                uint8_t** bits) {
  auto* s = new FakeSurface{SurfaceKind::kOffscreenSystem, 0, w, h, pitch, {}};
  // The caller gets a pointer into this vector, so it must not be resized while the surface lives.
  // The pitch must not be negative, since the cast to size_t would make it huge.
  s->bytes.assign(size_t(pitch) * h, 0);
  (void)bytes;
  *bits = s->bytes.data();
  g_script.surfaces.push_back(s);
  return s;
}
void Release(void* p) {
  auto* s = static_cast<FakeSurface*>(p);
  // Taken off the list before it is deleted, or the next UseScript would delete it a second time.
  // DIBs and video surfaces both end here.
  g_script.surfaces.erase(std::remove(g_script.surfaces.begin(), g_script.surfaces.end(), s),
                          g_script.surfaces.end());
  delete s;
}
void BlitDib(void*, void*, const Box& src, const Box& dst) {
  g_script.copies.push_back({src, dst});
}

int Connect(void*, int) {
  g_connected = g_script.videoAvailable;
  return g_connected;
}
int CreatePrimary() {
  return 1;
}
void Disconnect() {
  g_connected = false;
}
int SetExclusiveMode(uint32_t w, uint32_t h, uint32_t bits) {
  return ChangeMode(nullptr, w, h, bits);
}
void Capabilities(uint32_t* overlay, uint32_t* blit) {
  *overlay = g_script.overlayCaps;
  *blit = g_script.blitCaps;
}
void* Primary() {
  return &g_script.primary;
}
void PrimaryOrigin(void*, int32_t* x, int32_t* y) {
  *x = *y = 0;
}

void* CreateSurface(void*, SurfaceKind kind, uint32_t fourCC, uint32_t w, uint32_t h) {
  // Rounds a line of 4-byte pixels up to a multiple of 64 bytes. Adding 60 is enough because w * 4
  // is already a multiple of 4: 65 pixels give 260 + 60 = 320, while 64 pixels stay at 256.
  const int32_t pitch = fourCC == kFourCCYV12 ? int32_t(w) : int32_t(w * 4 + 60) & ~63;
  auto* s = new FakeSurface{kind, fourCC, w, h, pitch, {}};
  // Twice pitch * h leaves room for the chroma planes of YV12, which need half as much again as
  // the luma. The 0xEE filling shows which bytes were never written.
  s->bytes.assign(size_t(pitch) * h * 2, 0xEE);
  g_script.surfaces.push_back(s);
  return s;
}
void SurfaceFormatOf(void* surface, SurfaceFormat* out) {
  auto* s = static_cast<FakeSurface*>(surface);
  *out = s->fourCC ? SurfaceFormat{s->fourCC, 0, 0, 0, 0, 0} : g_script.primaryFormat;
}
LockResult Lock(void* surface, Locked* out) {
  auto* s = static_cast<FakeSurface*>(surface);
  // Each call uses up one scripted result, a kOk included. A failure returns before the lock count
  // and *out are touched, and once the list is empty every lock succeeds.
  if (!g_script.lockResults.empty()) {
    const LockResult r = g_script.lockResults.front();
    g_script.lockResults.erase(g_script.lockResults.begin());
    if (r != LockResult::kOk) return r;
  }
  ++s->locks;
  *out = Locked{s->bytes.data(), s->pitch, s->width, s->height};
  return LockResult::kOk;
}
void Unlock(void* surface) {
  --static_cast<FakeSurface*>(surface)->locks;
}
int Restore(void*) {
  // Attempts are counted even when restoreWorks makes them fail.
  ++g_script.restores;
  return g_script.restoreWorks;
}
void* CreateClipper(void*) {
  // Any non-null address will do as a handle. Nothing is allocated, so ReleaseClipper has nothing
  // to free.
  return &g_script;
}
void ReleaseClipper(void*) {}
void FillKey(void*, const Box& dst, uint32_t) {
  g_script.keyFills.push_back({{}, dst});
}
void BlitSurface(void*, void*, const Box& src, const Box& dst) {
  g_script.copies.push_back({src, dst});
}
void UpdateOverlay(void*, void*, const Box* src, const Box* dst, uint32_t) {
  // A null source means hide. dst is read only when there is a source, so a show must pass both.
  if (src)
    g_script.overlays.push_back({*src, *dst});
  else
    ++g_script.overlayHides;
}
int MousePresent() {
  return g_script.mouse;
}
void CursorPosition(int32_t* x, int32_t* y) {
  *x = g_script.cursorX;
  *y = g_script.cursorY;
}
void CursorSize(uint32_t* w, uint32_t* h) {
  *w = *h = 32;
}
int ShowCursor(int show) {
  if (!show) ++g_script.hideCalls;
  // Keeps a running count as the Windows call does and returns the new value: one hide from 0
  // gives -1, and a show brings it back to 0.
  return g_script.cursorCount += show ? 1 : -1;
}
void* WindowCursor(void*) {
  return &g_connected;
}
int Probe(void*, void*, const Locked&) {
  ++g_script.probes;
  return g_script.probeAnswer;
}

DisplaySystem MakeSystem(bool video) {
  // Value initialisation leaves the video callbacks null in the DIB table.
  DisplaySystem s{};
  s.name = "script";
  s.measureWindow = MeasureWindow;
  s.screenSize = ScreenSize;
  s.screenBits = ScreenBits;
  s.changeMode = ChangeMode;
  s.restoreMode = RestoreMode;
  s.screen16Is565 = Screen16Is565;
  s.createDib = CreateDib;
  s.releaseDib = Release;
  s.blitDib = BlitDib;
  if (video) {
    s.connect = Connect;
    s.createPrimary = CreatePrimary;
    s.disconnect = Disconnect;
    s.setExclusiveMode = SetExclusiveMode;
    s.capabilities = Capabilities;
    s.primary = Primary;
    s.primaryOrigin = PrimaryOrigin;
    s.createSurface = CreateSurface;
    s.releaseSurface = Release;
    s.surfaceFormat = SurfaceFormatOf;
    s.lock = Lock;
    s.unlock = Unlock;
    s.restore = Restore;
    s.createClipper = CreateClipper;
    s.releaseClipper = ReleaseClipper;
    s.fillKey = FillKey;
    s.blitSurface = BlitSurface;
    s.updateOverlay = UpdateOverlay;
    s.mousePresent = MousePresent;
    s.cursorPosition = CursorPosition;
    s.cursorSize = CursorSize;
    s.showCursor = ShowCursor;
    s.windowCursor = WindowCursor;
    s.probeSoftwareCursor = Probe;
  }
  return s;
}

// Installed by address, so the tables have to outlive every test that uses them.
const DisplaySystem kDib = MakeSystem(false);
const DisplaySystem kVideo = MakeSystem(true);

}  // namespace

Script& UseScript() {
  // Must come before the script is replaced, which would lose the only list of these surfaces.
  // Display buffers of an earlier test should be closed by then, as their surfaces die here.
  for (FakeSurface* s : g_script.surfaces) delete s;
  g_script = Script{};
  // The script's default primary has a size but no bytes: 4096 * 768 are supplied here.
  g_script.primary.bytes.assign(size_t(g_script.primary.pitch) * g_script.primary.height, 0);
  g_connected = false;
  ResetDisplayState();
  InstallDisplaySystems(&kDib, &kVideo);
  return g_script;
}

void DropScript() {
  InstallDisplaySystems(nullptr, nullptr);
  ResetDisplayState();
}

}  // namespace zelk::display::test
