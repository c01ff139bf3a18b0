// Every switch of the option string and its effect on the player's settings.
#include "src/tools/zelkplay/core/options.h"

#include <cstring>

#include "src/tools/zelkplay/core/optionstring.h"
#include "zelk/zelk.h"

namespace zelkplay {
namespace {

struct ScreenSize {
  uint32_t width, height;
};
// Display resolutions of /D, by its value mod 100 (entry 0 unused).
constexpr ScreenSize kResolutions[] = {
    {0, 0},     {320, 200}, {320, 240}, {320, 400}, {400, 300},  {480, 360},  {512, 384},
    {640, 400}, {640, 480}, {800, 600}, {960, 720}, {1024, 768}, {1152, 864}, {1280, 1024}};
// Colour depth choices of /D, by its value / 100.
constexpr uint32_t kDepthCodes[] = {16, 24, 32, 8, 1, 2, 3};

// Replaces the track list with the digit runs in the text, whatever separates them: "1;2,3" gives
// three ids. Stops after eight; text without digits leaves an empty list.
void TakeTracks(const std::string& text, PlayerOptions* o) {
  o->trackCount = 0;
  size_t p = 0;
  while (p < text.size() && o->trackCount < 8) {
    if (text[p] < '0' || text[p] > '9') {
      ++p;
      continue;
    }
    // The id stops growing once it passes 32 bits, so the 64-bit value can't overflow. The loop
    // still consumes the remaining digits, which would otherwise start another id.
    uint64_t id = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
      if (id <= 0xFFFFFFFFu) id = id * 10 + static_cast<uint64_t>(text[p] - '0');
    o->trackIds[o->trackCount++] = id > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(id);
  }
}

// Peels the value from the top: 1105 sets alpha, leaves 105, sets grey and leaves scaling mode 5.
// The 1000 must go first or the test for 100 would miss.
void TakeDisplayOptions(int32_t v, PlayerOptions* o) {
  if (v / 1000 == 1) {
    o->openFlags |= ZELK_OPEN_ALPHA;
    o->convertFlags |= 0x100800u;
    v -= 1000;
  }
  if (v / 100 == 1) {
    o->openFlags |= ZELK_OPEN_GREY;
    v -= 100;
  }
  // Holds the rest to the eight scaling modes; 205, for example, sets no grey and ends as 7.
  if (v > 7) v = 7;
  if (v < 0) v = 0;
  o->openFlags |= static_cast<uint32_t>(v) << ZELK_OPEN_SCALE_SHIFT;
}

// Values outside the two tables change nothing: the current screen's size and depth are used.
void TakeDisplayMode(int32_t v, PlayerOptions* o) {
  if (v <= 0) return;
  // 208 splits into size 8 (640 x 480) and depth entry 2 (32). Both indexes are checked before
  // anything is written, so a bad value leaves no half-set mode.
  uint32_t size = static_cast<uint32_t>(v) % 100, depth = static_cast<uint32_t>(v) / 100;
  if (size == 0 || size >= std::size(kResolutions) || depth >= std::size(kDepthCodes)) return;
  o->displayFlags |= kDisplayChangeMode;
  o->displayWidth = kResolutions[size].width;
  o->displayHeight = kResolutions[size].height;
  o->displayDepth = kDepthCodes[depth];
  o->displayMode = static_cast<uint32_t>(v);
}

// A '/' still present at the end means a switch that nobody took, so names must reach this point
// without one.
bool LeftoverIsNames(const std::string& text) {
  return text.find('/') == std::string::npos && !Trim(text).empty();
}

}  // namespace

// The command line comes after the stored options, so its "/-X" can remove a stored switch X.
// Without a '~' the whole stored text is used.
std::string BuildOptionString(const OptionSources& sources) {
  std::string s = sources.storedOptions.substr(0, sources.storedOptions.find('~'));
  if (!sources.screensaver) s += sources.commandLine;
  if (s.size() > kOptionStringChars) s.resize(kOptionStringChars);
  return s;
}

// Each Take call cuts the first match out of `s`, so a repeated switch stays behind and fails the
// final test unless a removal deleted it. `o` isn't reset: the caller supplies the defaults, and a
// false return may leave it partly changed.
bool ParseOptions(std::string& s, const std::function<std::string()>& quickPlay, PlayerOptions* o) {
  ApplyRemovals(s);
  // The switch is cut out even when there is no quickPlay function. Removals have already run, so
  // they don't act on the text added here.
  if (TakeFlag(s, '!') && quickPlay) {
    std::string more = quickPlay();
    s += more.substr(0, 255);
    if (s.size() > kOptionStringChars) s.resize(kOptionStringChars);
  }

  int32_t n = 0;
  Fraction f;
  std::string text;
  if (TakeFlag(s, 'P')) o->openFlags |= ZELK_OPEN_PRELOAD;
  // The number form must be tried first: "/L-1" would also match as a flag and leave "-1" behind
  // as a name. A bare /L sets 0.
  if (TakeNumber(s, 'L', &n))
    o->loopCount = static_cast<uint32_t>(n);
  else if (TakeFlag(s, 'L'))
    o->loopCount = 0;
  // "/F30;1.001" arrives reduced as 30000 / 1001. A bare /F sets 0 / 0 and the open flag, which
  // differs from no /F at all, where both stay kNone.
  if (TakeFraction(s, 'F', &f)) {
    o->frameRate = static_cast<uint32_t>(f.num);
    o->frameRateDiv = static_cast<uint32_t>(f.div);
    o->openFlags |= ZELK_OPEN_FRAME_RATE;
  } else if (TakeFlag(s, 'F')) {
    o->frameRate = o->frameRateDiv = 0;
    o->openFlags |= ZELK_OPEN_FRAME_RATE;
  }
  if (TakeText(s, 'T', &text)) {
    TakeTracks(text, o);
    o->openFlags |= ZELK_OPEN_TRACKS;
  }
  if (TakeNumber(s, 'Z', &n)) o->soundSystem = n;
  if (TakeFlag(s, 'S')) o->showSummary = true;
  if (TakeNumber(s, 'X', &n)) o->x = n;
  if (TakeNumber(s, 'Y', &n)) o->y = n;
  if (TakeFraction(s, 'W', &f)) {
    o->width = f.num;
    o->widthDiv = f.div;
  }
  if (TakeFraction(s, 'H', &f)) {
    o->height = f.num;
    o->heightDiv = f.div;
  }
  if (TakeFlag(s, 'C')) o->hideCursor = true;
  // "/M0" is taken out of the string but changes nothing, as does "/E-1" below.
  if (TakeNumber(s, 'M', &n) && n != 0) {
    o->simulateRate = static_cast<uint32_t>(n);
    o->openFlags |= ZELK_OPEN_SIMULATE;
  }
  if (TakeNumber(s, 'E', &n) && n != -1) {
    o->ioBufferSize = static_cast<uint32_t>(n);
    o->openFlags |= ZELK_OPEN_IO_BUFFER_SIZE;
  }
  if (TakeFlag(s, 'G')) o->openFlags |= ZELK_OPEN_NO_FILL;
  if (TakeFlag(s, 'K')) o->openFlags |= ZELK_OPEN_NO_BACKGROUND_IO;
  if (TakeNumber(s, 'U', &n)) o->disableControls = static_cast<uint32_t>(n);
  if (TakeFlag(s, 'N')) o->openFlags |= ZELK_OPEN_NEVER_SKIP;
  if (TakeFlag(s, 'Q')) o->showStats = true;
  if (TakeFlag(s, 'J')) o->noPauseOnFocusLoss = false;
  // The hundreds choose always-on-top and the rest the style: 102 gives style 2 on top. Negative
  // values count as 0.
  if (TakeNumber(s, 'I', &n)) {
    uint32_t v = n < 0 ? 0u : static_cast<uint32_t>(n);
    o->windowStyle = v % 100;
    o->alwaysOnTop = v / 100 != 0;
  }
  // Comes after /I so that its style 2 wins; always-on-top from /I is kept.
  if (TakeFlag(s, 'R')) {
    o->blackBackground = true;
    o->windowStyle = 2;
  }
  if (TakeNumber(s, 'A', &n)) TakeDisplayOptions(n, o);
  if (TakeNumber(s, 'D', &n)) TakeDisplayMode(n, o);
  // Or-ed in, so the mode-change bit that /D may have set survives.
  if (TakeNumber(s, 'B', &n)) o->displayFlags |= static_cast<uint32_t>(n);
  // Passing through 32 bits stops a negative number from being sign-extended in a 64-bit handle:
  // -1 gives 0xFFFFFFFF.
  if (TakeNumber(s, '#', &n)) o->parentWindow = static_cast<uintptr_t>(static_cast<uint32_t>(n));
  if (TakeText(s, '+', &text)) o->profilerText = text;
  return LeftoverIsNames(s);
}

}  // namespace zelkplay
