// The player: start-up, the outer loop over the movie names, the message loop with its idle
// step, the tick and the frame step, and the handlers of the window's events. Everything runs on
// the caller's thread; decoding runs on the library's async threads.
#ifndef ZELKPLAY_CORE_PLAYER_H
#define ZELKPLAY_CORE_PLAYER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/tools/zelkplay/core/geometry.h"
#include "src/tools/zelkplay/core/host.h"
#include "src/tools/zelkplay/core/library.h"
#include "src/tools/zelkplay/core/options.h"
#include "zelk/zelk.h"

namespace zelkplay {

class Player {
 public:
  // names: what the option string holds after its switches were taken.
  Player(Library& library, Host& host, const PlayerOptions& options, std::string names);

  // The closing splash: a complete one-frame movie in memory, shown after the last movie, and how
  // a click on it opens the product's page. Without one the player ends after the last movie.
  void SetSplash(const void* movie, std::function<void(const std::string&)> openAddress) {
    splashMovie_ = movie;
    openAddress_ = std::move(openAddress);
  }

  // Plays every movie and returns the exit code.
  int Run();

  // Event handlers (also called by hosts that receive events outside PollEvent).
  void OnChar(uint32_t character);
  void OnResize(uint32_t width, uint32_t height);
  void OnFocus(bool gained);
  void OnPaint();
  void OnMove();
  void OnButtonUp();
  void Tick();

  // State for the tests and the host.
  HZELK movie() const { return movie_; }
  bool paused() const { return pauseRequest_ != 0; }
  bool splashShowing() const { return splashShowing_; }
  Rect picture() const { return picture_; }
  // The picture's rectangle in the client area (below the statistics line).
  Rect PictureInClient() const;
  // A paint may leave the picture's rectangle out of its update region: no border painting is
  // due and the picture is not interlaced (the buffer repaints it by itself).
  bool PaintMaySkipPicture() const { return display_ && !paintBorders_ && !interlacedPaint_; }
  uint32_t statusHeight() const { return statusHeight_; }

 private:
  enum class LoopEnd { NextMovie, Quit };
  bool OpenMovie(const std::string& name);
  LoopEnd MessageLoop();
  void Idle();
  void Dispatch(const Event& e);
  void FrameStep();
  void EndRequest();
  void StartClosingSplash();
  void PlaceWindowFor(Size picture);
  void Recentre(uint32_t clientWidth, uint32_t clientHeight);
  void CloseMovie();
  int Finish();

  Library& lib_;
  Host& host_;
  PlayerOptions o_;
  std::string names_, listCopy_;
  std::string name_;

  HZELK movie_ = nullptr;
  std::unique_ptr<Display> display_, spareDisplay_;
  Size movieSize_;
  Rect picture_;
  int32_t x_ = kCentred, y_ = kCentred;
  uint32_t secondThread_ = 0;
  bool done_ = false;
  int endRequest_ = 0;
  bool nextMovie_ = false;
  bool quitting_ = false;
  uint32_t listLoops_ = 1;
  bool multiMovie_ = false;
  int32_t pauseRequest_ = 0;
  bool windowActive_ = true;
  bool paintBorders_ = false;
  bool interlacedPaint_ = false;
  int32_t sleepBudget_ = 0;
  const void* splashMovie_ = nullptr;
  std::function<void(const std::string&)> openAddress_;
  bool splashShowing_ = false;
  uint32_t splashEndTime_ = 0;
  uint32_t statusHeight_ = 0;
  uint32_t clientWidth_ = 0;
  uint32_t convertFlags_ = 0;
  bool haveSummary_ = false;
  bool haveSummaryDisplay_ = false;
  DisplayDescription summaryDisplay_;  // the ended movie's display, once the splash has replaced it
  ZelkPlaybackSummary summary_{};
};

}  // namespace zelkplay

#endif
