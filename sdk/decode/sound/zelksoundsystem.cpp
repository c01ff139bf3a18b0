// The process-wide sound back-end choice and the count of open tracks.
#include "sdk/decode/sound/zelksound.h"
#include "sdk/decode/zelkglobal.h"

namespace zelk {
namespace {

// All guarded by the global sound lock.
ZelkSoundSystem g_system = nullptr;
ZelkSoundOpen g_trackOpen = nullptr;
uint32_t g_openTracks = 0;

}  // namespace

ZelkSoundOpen InstalledTrackOpen() {
  return g_trackOpen;
}

void AddOpenTrackCount(int32_t delta) {
  g_openTracks += static_cast<uint32_t>(delta);
}

}  // namespace zelk

// The back end cannot change while another one has tracks open.
extern "C" int ZelkSetSoundSystem(ZelkSoundSystem systemOpen, void* param) {
  using namespace zelk;
  if (!systemOpen || !EnsureGlobals()) return 0;
  NuvLock* lock = &Globals().sound;
  TakeLock(lock);
  int installed = 0;
  if (!g_system || g_system == systemOpen || g_openTracks == 0) {
    g_system = systemOpen;
    if (ZelkSoundOpen open = systemOpen(param)) g_trackOpen = open;
    installed = g_trackOpen != nullptr;
  }
  ReleaseLock(lock);
  return installed;
}
