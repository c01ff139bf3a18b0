// DirectSound behind the DirectSound back end: DSOUND.DLL loaded at run time, the program's
// window for the cooperative level, and the buffer methods.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
// clang-format on

#include "sdk/decode/sound/dsound/zelkds.h"

namespace zelk {
namespace {

using CreateFunction = HRESULT(WINAPI*)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);
// Stays null until Load has found the entry point, and Create tests it, so creating before a
// successful load fails cleanly.
CreateFunction g_create = nullptr;
HWND g_window = nullptr;
// Kept apart from g_window because a search may end with a null window; the flag still keeps it
// from being repeated.
bool g_windowFound = false;

IDirectSound* Object(void* object) {
  return static_cast<IDirectSound*>(object);
}
IDirectSoundBuffer* Buffer(void* buffer) {
  return static_cast<IDirectSoundBuffer*>(buffer);
}

// The derived fields must agree with each other: 16-bit stereo at 44100 gives a block of 4 bytes
// and 176400 bytes per second.
WAVEFORMATEX Format(uint32_t rate, uint32_t bits, uint32_t channels) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  format.nAvgBytesPerSec = (bits / 8) * channels * rate;
  format.nBlockAlign = static_cast<WORD>((bits / 8) * channels);
  format.wBitsPerSample = static_cast<WORD>(bits);
  return format;
}

// Later calls return at once when the function is known. The library is not freed here, so the
// stored pointer stays valid.
int Load() {
  if (g_create) return 1;
  // The error mode belongs to the whole process, so the old one is put back right after the load.
  const UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA("DSOUND.DLL");
  SetErrorMode(old);
  if (reinterpret_cast<uintptr_t>(library) < 32) return 0;
  g_create = reinterpret_cast<CreateFunction>(
      reinterpret_cast<void*>(GetProcAddress(library, "DirectSoundCreate")));
  return g_create != nullptr;
}

// The null GUID selects the default playback device. The caller owns the returned reference and
// gives it back through ReleaseObject.
void* Create() {
  LPDIRECTSOUND object = nullptr;
  if (!g_create || FAILED(g_create(nullptr, &object, nullptr))) return nullptr;
  return object;
}

// A top-level window of this program (not a child), else any of this process, else the active
// one; found once and kept.
HWND FindWindowOfProgram() {
  if (g_windowFound) return g_window;
  const DWORD process = GetCurrentProcessId();
  const HINSTANCE module = GetModuleHandleA(nullptr);
  HWND found = nullptr;
  // Goes down the Z order without stopping at a match: a later window of the program's module
  // replaces an earlier one, while a window of another module is kept only if nothing was found
  // before it.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != process) continue;
    const bool ours = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE)) == module &&
                      !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD);
    if (ours || !found) found = w;
  }
  g_window = found ? found : GetActiveWindow();
  g_windowFound = true;
  return g_window;
}

// Priority level is what permits a change of the primary buffer's format.
int SetCooperativeLevel(void* object) {
  return SUCCEEDED(Object(object)->SetCooperativeLevel(FindWindowOfProgram(), DSSCL_PRIORITY));
}
void ReleaseObject(void* object) {
  Object(object)->Release();
}

// Size and format stay zero because DirectSound accepts neither in a primary buffer's description;
// SetPrimaryFormat supplies the format afterwards.
void* CreatePrimary(void* object) {
  DSBUFFERDESC desc{};
  desc.dwSize = 20;  // the DirectX 7 size of the record
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  LPDIRECTSOUNDBUFFER primary = nullptr;
  if (FAILED(Object(object)->CreateSoundBuffer(&desc, &primary, nullptr))) return nullptr;
  return primary;
}

// The looping play keeps the mixer running even while no secondary buffer sounds.
void SetPrimaryFormat(void* primary, uint32_t rate, uint32_t bits, uint32_t channels) {
  WAVEFORMATEX format = Format(rate, bits, channels);
  Buffer(primary)->SetFormat(&format);
  Buffer(primary)->Play(0, 0, DSBPLAY_LOOPING);
}

// The control flags have to be requested here: DirectSound refuses SetFrequency, SetPan and
// SetVolume on a buffer made without them. Global focus keeps the sound audible when another
// program's window is in front.
void* CreateBuffer(void* object, uint32_t bytes, uint32_t rate, uint32_t bits, uint32_t channels) {
  WAVEFORMATEX format = Format(rate, bits, channels);
  DSBUFFERDESC desc{};
  desc.dwSize = 20;
  desc.dwFlags = 0x180E0;  // frequency, pan, volume, global focus, accurate play cursor
  desc.dwBufferBytes = bytes;
  desc.lpwfxFormat = &format;
  LPDIRECTSOUNDBUFFER buffer = nullptr;
  if (FAILED(Object(object)->CreateSoundBuffer(&desc, &buffer, nullptr))) return nullptr;
  return buffer;
}

void GetPosition(void* buffer, uint32_t* play, uint32_t* write) {
  DWORD p = 0, w = 0;
  Buffer(buffer)->GetCurrentPosition(&p, &w);
  *play = p;
  *write = w;
}

// Hands back the raw result, so that the caller can tell a lost buffer from other failures. The
// second part is null unless the region wraps past the buffer's end.
int32_t Lock(void* buffer, uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
             void** second, uint32_t* secondBytes) {
  DWORD n1 = 0, n2 = 0;
  const HRESULT r = Buffer(buffer)->Lock(offset, bytes, first, &n1, second, &n2, 0);
  *firstBytes = n1;
  *secondBytes = n2;
  return r;
}

void Unlock(void* buffer, void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
  Buffer(buffer)->Unlock(first, firstBytes, second, secondBytes);
}

int32_t Play(void* buffer) {
  return Buffer(buffer)->Play(0, 0, DSBPLAY_LOOPING);
}
int Stop(void* buffer) {
  return SUCCEEDED(Buffer(buffer)->Stop());
}
// A failed status query counts as not playing, so a loop that waits for the stop ends.
int IsPlaying(void* buffer) {
  DWORD status = 0;
  return SUCCEEDED(Buffer(buffer)->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}
void SetCurrentPosition(void* buffer, uint32_t offset) {
  Buffer(buffer)->SetCurrentPosition(offset);
}
void SetFrequency(void* buffer, uint32_t rate) {
  Buffer(buffer)->SetFrequency(rate);
}
// Hundredths of a decibel: -10000 is fully left, 0 the centre and 10000 fully right.
void SetPan(void* buffer, int32_t pan) {
  Buffer(buffer)->SetPan(pan);
}
void SetVolume(void* buffer, int32_t volume) {
  Buffer(buffer)->SetVolume(volume);
}
// Brings back the buffer's memory but not its contents, which have to be written again.
void Restore(void* buffer) {
  Buffer(buffer)->Restore();
}
void ReleaseBuffer(void* buffer) {
  Buffer(buffer)->Release();
}
uint32_t ProcessorCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}
// Wraps after about 49.7 days, so times may be compared only by unsigned subtraction.
uint32_t Milliseconds() {
  return timeGetTime();
}
void SleepMs(uint32_t ms) {
  Sleep(ms);
}

// The initialisers are positional and must follow the field order of DsCalls. Entries with the
// same signature, such as Restore and ReleaseBuffer, would still compile if swapped.
constexpr DsCalls kCalls = {Load,
                            Create,
                            SetCooperativeLevel,
                            ReleaseObject,
                            CreatePrimary,
                            SetPrimaryFormat,
                            CreateBuffer,
                            GetPosition,
                            Lock,
                            Unlock,
                            Play,
                            Stop,
                            IsPlaying,
                            SetCurrentPosition,
                            SetFrequency,
                            SetPan,
                            SetVolume,
                            Restore,
                            ReleaseBuffer,
                            ProcessorCount,
                            Milliseconds,
                            SleepMs};

}  // namespace

const DsCalls* DsSystemCalls() {
  return &kCalls;
}

}  // namespace zelk
