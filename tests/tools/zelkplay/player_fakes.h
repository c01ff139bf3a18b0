// Stand-ins for the player's library and platform: a scripted movie whose clock is the host's
// clock, and a host whose time moves only when the player sleeps (or a conversion costs time).
#ifndef TESTS_TOOLS_ZELKPLAY_PLAYER_FAKES_H
#define TESTS_TOOLS_ZELKPLAY_PLAYER_FAKES_H

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/tools/zelkplay/core/host.h"
#include "src/tools/zelkplay/core/library.h"

namespace zelkplay::testing {

// Milliseconds, shared by reference between the library and the host, so both see the same time.
// It has to outlive them.
struct FakeClock {
  uint32_t now = 1000;
};

// base is the time the first frame was decoded, pushed later by the length of each pause. picture
// is the number of the frame last decoded; it is separate from the head's frameNum, which may have
// moved on before the picture is converted.
struct FakeMovie {
  ZelkMovieHead head{};
  std::string file;
  bool paused = false, inFlight = false;
  uint32_t base = 0, pausedAt = 0, decoded = 0, picture = 0;
};

// Converted frames: which movie, which frame, when.
struct Shown {
  std::string file;
  uint32_t frame, time;
};

// Holds one movie at a time, and the handle it gives out is the address of that movie's head. Most
// calls use the current movie whatever handle they get, so a movie must be open before they are
// made. Opening another one replaces it.
class FakeLibrary final : public Library {
 public:
  explicit FakeLibrary(FakeClock& clock) : clock_(clock) {}

  // Movies that open: file name, frame count, size.
  struct Entry {
    uint32_t frames, width, height;
  };
  std::map<std::string, Entry> files;
  // Copied into the head at opening, but ShouldWait reads these fields directly, so changing them
  // later alters the pace of a movie that is already open. A rate of 0 means no waiting.
  uint32_t rate = 25, rateDiv = 1;
  // Moves the clock on at each conversion, which lets a test play on a machine too slow for the
  // movie.
  uint32_t convertCostMs = 0;

  std::vector<std::string> opened;
  std::vector<uint32_t> openFlags;
  std::vector<Shown> shown;
  std::unique_ptr<FakeMovie> movie;
  uint32_t lastFlags = 0;  // open flags of the last movie at its close

  std::vector<PlayingTrack> tracks;  // of every movie opened
  std::vector<SpeakerRoute> routed;
  std::vector<PlayingTrack> PlayingTracks(HZELK) override { return tracks; }
  void SetSpeakers(HZELK, uint32_t id, const uint32_t* s, uint32_t n) override {
    SpeakerRoute r;
    r.trackId = id;
    r.count = n;
    // At most two speakers are stored, while count keeps the full n: a call with four records
    // count 4 and the first two.
    for (uint32_t i = 0; i < n && i < 2; ++i) r.speakers[i] = s[i];
    routed.push_back(r);
  }
  int StartAsyncThread(uint32_t) override { return 1; }
  const char* UseSoundOutput(int32_t) override { return "null"; }
  void SetFileOffset(uint64_t) override {}
  void SetFrameRate(uint32_t, uint32_t) override {}
  void SetSoundTracks(uint32_t, const uint32_t*) override {}
  void SetSimulate(uint32_t) override {}
  void SetIoBufferSize(uint32_t) override {}
  HZELK OpenMovie(const char* name, uint32_t flags) override {
    // Logged before the lookup, so a test also sees the names that failed to open.
    opened.push_back(name);
    openFlags.push_back(flags);
    auto it = files.find(name);
    if (it == files.end()) return nullptr;
    movie = std::make_unique<FakeMovie>();
    movie->file = name;
    // Filled by position, so the values must follow the order of ZelkMovieHead's fields.
    movie->head = {
        it->second.width, it->second.height, it->second.frames, 1, 0, rate, rateDiv, 0, flags};
    return &movie->head;
  }
  void CloseMovie(HZELK m) override {
    // A handle that is not the current movie's is ignored. The flags come from the head, so
    // changes made there after opening are seen, and they must be copied before reset destroys it.
    if (movie && m == &movie->head) {
      lastFlags = movie->head.openFlags;
      movie.reset();
    }
  }
  const char* GetError() override { return "Error opening file."; }
  // The first frame is due at once. After that, with base 1000, 25 frames a second and 3 frames
  // decoded, the next is due at 1000 + 3 * 1000 / 25 = 1120, and the answer is 1 until then. The
  // product is 64 bits wide so that a long run does not overflow.
  int ShouldWait(HZELK) override {
    if (movie->paused) return 1;
    if (movie->decoded == 0 || rate == 0) return 0;
    uint64_t due = movie->base + uint64_t{movie->decoded} * 1000 * rateDiv / rate;
    return clock_.now < due;
  }
  // Only marks the decode as started. The frame is counted in DecodeFrameWait, so a start without
  // a wait leaves the movie where it was.
  int DecodeFrameAsync(HZELK, uint32_t, uint32_t) override {
    movie->inFlight = true;
    return 1;
  }
  int DecodeFrameWait(HZELK) override {
    if (!movie->inFlight) return 1;
    movie->inFlight = false;
    // The old count is compared, so base is set by the first frame alone and playing time starts
    // there.
    if (movie->decoded++ == 0) movie->base = clock_.now;
    movie->picture = movie->head.frameNum;
    return 1;
  }
  void AdvanceFrame(HZELK) override {
    // The frame number must not move under a decode in flight, so the call does nothing until
    // DecodeFrameWait has run. After the last frame the number goes back to 1.
    if (movie->inFlight) return;
    ZelkMovieHead& h = movie->head;
    h.prevFrameNum = h.frameNum;
    h.frameNum = h.frameNum < h.frameCount ? h.frameNum + 1 : 1;
  }
  int Pause(HZELK, int pause) override {
    bool p = pause != 0;
    // Pausing twice keeps the first time. Resuming moves base by the length of the pause: paused
    // at 1200 and resumed at 1500, a base of 1000 becomes 1300, so no frames fall due for the time
    // spent paused.
    if (p && !movie->paused) movie->pausedAt = clock_.now;
    if (!p && movie->paused) movie->base += clock_.now - movie->pausedAt;
    movie->paused = p;
    return p;
  }
  int32_t ConvertFrame(HZELK, void*, int32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    // The time is noted before the cost is added, so it is the moment the conversion began.
    shown.push_back({movie->file, movie->picture, clock_.now});
    clock_.now += convertCostMs;
    return 0;
  }
  int32_t GetDirtyRects(HZELK, uint32_t) override { return 1; }
  const ZelkRect* DirtyRects(HZELK) override { return &rect_; }
  void GetRealtime(HZELK, ZelkRealtimeStats* s) override {
    *s = {};
    s->frameNum = movie->head.prevFrameNum;
    s->frames = 1;
    s->windowMs = 40;
  }
  void GetSummary(HZELK, ZelkPlaybackSummary* s) override {
    *s = {};
    s->width = movie->head.width;
    s->height = movie->head.height;
    s->frameCount = movie->head.frameCount;
    s->framesPlayed = movie->decoded;
    s->fileFrameRate = s->frameRate = rate;
    s->fileFrameRateDiv = s->frameRateDiv = rateDiv;
    // Before the first decode base means nothing, so the time is 0. A pause still running is
    // counted, as base moves only on resuming.
    s->totalMs = movie->decoded ? clock_.now - movie->base : 0;
  }

 private:
  FakeClock& clock_;
  ZelkRect rect_{0, 0, 16, 16};
};

// Kept in the host and not in the display, so it can be read after the player has closed the
// display. A second display adds to the same blit counts.
struct FakeDisplayLog {
  uint32_t width = 0, height = 0;  // opened size
  uint32_t scaleW = 0, scaleH = 0;
  int32_t offsetX = 0, offsetY = 0;
  int fullBlits = 0, rectBlits = 0;
};

class FakeDisplay final : public Display {
 public:
  explicit FakeDisplay(FakeDisplayLog& log) : log_(log) {}
  uint32_t ConvertFlags() override { return ZELK_XRGB32; }
  uint32_t BufferFlags() override { return 0; }
  // Offers a single four-byte pixel as the whole picture. That is enough because the fake
  // ConvertFrame writes no pixels.
  bool Lock(PixelArea* a) override {
    a->memory = &pixel_;
    a->pitch = 4;
    a->height = 1;
    return true;
  }
  void Unlock() override {}
  // Null rectangles mean the whole picture, and the two kinds of blit are counted apart.
  void Blit(const ZelkRect* rects, int32_t) override {
    ++(rects ? log_.rectBlits : log_.fullBlits);
  }
  void SetScale(uint32_t w, uint32_t h) override { log_.scaleW = w, log_.scaleH = h; }
  void SetOffset(int32_t x, int32_t y) override { log_.offsetX = x, log_.offsetY = y; }
  DisplayDescription Describe() override { return {"stand-in", 1920, 1080, 32}; }

 private:
  FakeDisplayLog& log_;
  uint32_t pixel_ = 0;
};

struct BoxShown {
  std::string title, text;
  Box kind;
};

class FakeHost final : public Host {
 public:
  explicit FakeHost(FakeClock& clock) : clock_(clock) {}

  // Events delivered once the clock reaches their time.
  void At(uint32_t time, Event e) { events_.push_back({time, e}); }
  void Key(uint32_t time, uint32_t c) { At(time, {Event::Char, c, 0, 0}); }

  Size screen{1920, 1080};
  Size textSize{700, 16};
  std::vector<BoxShown> boxes;
  std::vector<std::string> titles;
  struct Placement {
    int32_t x, y;
    uint32_t w, h;
  };
  std::vector<Placement> placements;
  FakeDisplayLog display;
  std::string statsText;
  Rect statsArea;
  bool destroyed = false;
  uint32_t limitMs = 600000;  // a test that runs this long has hung

  uint32_t Milliseconds() override { return clock_.now; }
  void Sleep(uint32_t ms) override { clock_.now += ms; }
  uint32_t ProcessorCount() override { return 2; }
  // A pending quit comes first, even ahead of events already due, and is delivered once. An event
  // whose time has not come is left in the queue, and the result is false.
  bool PollEvent(Event* e) override {
    if (quitPending_) {
      quitPending_ = false;
      e->kind = Event::Quit;
      return true;
    }
    // Past the limit the test is failed and the window destroyed, so the next poll gives Quit and
    // the player's loop can end. Checking destroyed keeps this to one report.
    if (clock_.now > limitMs && !destroyed) {
      ADD_FAILURE() << "the player did not finish";
      DestroyWindow();
    }
    if (events_.empty() || events_.front().first > clock_.now) return false;
    *e = events_.front().second;
    events_.pop_front();
    return true;
  }
  Size ScreenSize() override { return screen; }
  bool CreateWindow(const PlayerOptions&) override { return true; }
  void DestroyWindow() override {
    destroyed = true;
    quitPending_ = true;
  }
  void SetTitle(const std::string& t) override { titles.push_back(t); }
  void PlaceWindow(int32_t x, int32_t y, uint32_t w, uint32_t h) override {
    placements.push_back({x, y, w, h});
  }
  void ShowWindow(bool) override {}
  // Gives the last placement. Before the first one x and y are left as the caller set them.
  void WindowPosition(int32_t* x, int32_t* y) override {
    if (!placements.empty()) *x = placements.back().x, *y = placements.back().y;
  }
  // Each display gets the same log, so the size of the latest one replaces that of the one before.
  std::unique_ptr<Display> OpenDisplay(uint32_t w, uint32_t h, uint32_t, std::string*) override {
    display.width = w, display.height = h;
    return std::make_unique<FakeDisplay>(display);
  }
  Size MeasureText(const char*) override { return textSize; }
  void PaintBorders(zelkplay::Rect) override {}
  void FitPosition(int32_t*, int32_t*) override {}
  void DrawStatsLine(const std::string& text, Rect area) override {
    statsText = text;
    statsArea = area;
  }
  void MessageBox(const char* title, const std::string& text, Box kind) override {
    boxes.push_back({title, text, kind});
  }
  void Note(const std::string&) override {}
  std::string ProgramPath() override { return "/self/zelkplay"; }
  std::string FileSystemName(const std::string& name) override { return name; }

 private:
  FakeClock& clock_;
  std::deque<std::pair<uint32_t, Event>> events_;
  bool quitPending_ = false;
};

}  // namespace zelkplay::testing

#endif
