/*
 * Plays a list of movies in one window, then a closing splash and an optional summary. Run creates
 * the window once and alternates OpenMovie with MessageLoop until the host reports a quit.
 * Playback advances through Tick, which waits, draws a frame through FrameStep, or ends the movie
 * and takes the next name; the idle step and several window handlers call it. Key presses leave
 * requests in shared fields such as done_, endRequest_ and pauseRequest_, which Tick, Idle and
 * FrameStep act on later. A finished movie's display is kept in spareDisplay_ until the next one
 * has opened.
 */
#include "src/tools/zelkplay/core/player.h"

#include <algorithm>

#include "src/tools/zelkplay/core/moviename.h"
#include "src/tools/zelkplay/core/optionstring.h"
#include "src/tools/zelkplay/core/statsline.h"
#include "src/tools/zelkplay/core/summary.h"
#include "src/tools/zelkplay/core/versioncheck.h"

namespace zelkplay {
namespace {

constexpr const char kErrorTitle[] = "Zelk Error";
constexpr uint32_t kSplashMs = 2250;

uint32_t ScaleMode(uint32_t openFlags) {
  return (openFlags & ZELK_OPEN_SCALE_MASK) >> ZELK_OPEN_SCALE_SHIFT;
}

}  // namespace

Player::Player(Library& library, Host& host, const PlayerOptions& options, std::string names)
    : lib_(library), host_(host), o_(options), names_(std::move(names)) {
  // These start from the options but change during play: Tick stores the window's last position in
  // x_ and y_, and ZELK_CONVERT_ALL comes and goes in convertFlags_.
  x_ = o_.x;
  y_ = o_.y;
  convertFlags_ = o_.convertFlags;
}

// Returns 1 when the window or a movie cannot be opened, otherwise what Finish returns. The async
// threads must be running before OpenMovie starts the first decode.
int Player::Run() {
  if (host_.ProcessorCount() > 1) {
    lib_.StartAsyncThread(0);
    lib_.StartAsyncThread(1);
    // Passed to each DecodeFrameAsync as its second thread; with one processor it stays 0, so both
    // thread arguments name thread 0.
    secondThread_ = 1;
  } else {
    lib_.StartAsyncThread(0);
  }
  if (!host_.CreateWindow(o_)) {
    host_.MessageBox("Windows", "Error creating window.", Box::Error);
    return 1;
  }
  paintBorders_ = true;

  const char* sound = lib_.UseSoundOutput(o_.soundSystem);
  // A different or absent sound output is only noted; playback goes on with what the library gave.
  if (o_.soundSystem == 1 || o_.soundSystem == 2) {
    const char* wanted = o_.soundSystem == 1 ? "waveout" : "xaudio2";
    if (!sound || std::string(sound) != wanted)
      host_.Note(std::string("sound output ") + std::to_string(o_.soundSystem) +
                 " is not available here; playing through " + (sound ? sound : "no device"));
  }

  // Copied before TakeName shortens names_, because Tick refills the list from this copy for
  // another pass.
  listCopy_ = names_;
  name_ = TakeName(names_);
  // With several movies the loop count applies to the whole list and each movie plays once: a
  // count of 3 over a and b plays a b a b a b. A count of 0 makes listLoops_ wrap at its first
  // decrement, so the list goes on repeating.
  if (!name_.empty() && !names_.empty()) {
    multiMovie_ = true;
    listLoops_ = o_.loopCount;
    o_.loopCount = 1;
  }

  for (;;) {
    if (!OpenMovie(name_)) return 1;
    if (MessageLoop() == LoopEnd::Quit) return Finish();
  }
}

bool Player::OpenMovie(const std::string& name) {
  // These calls take no movie handle: they set up the library for the open that follows, so they
  // have to come before lib_.OpenMovie and are repeated for each movie.
  if (o_.frameRate != kNone && o_.frameRateDiv != kNone)
    lib_.SetFrameRate(o_.frameRate, o_.frameRateDiv);
  if (o_.trackCount) lib_.SetSoundTracks(o_.trackCount, o_.trackIds);
  if (o_.simulateRate) lib_.SetSimulate(o_.simulateRate);
  if (o_.ioBufferSize != kNone) lib_.SetIoBufferSize(o_.ioBufferSize);

  MovieName m = ResolveMovieName(name);
  std::string path =
      m.form == MovieName::InProgram ? host_.ProgramPath() : host_.FileSystemName(m.file);
  if (m.openFlags & ZELK_OPEN_START_OFFSET) lib_.SetFileOffset(m.offset);
  movie_ = lib_.OpenMovie(path.c_str(), o_.openFlags | m.openFlags);
  if (!movie_) {
    host_.MessageBox(kErrorTitle, lib_.GetError(), Box::Error);
    host_.DestroyWindow();
    return false;
  }
  if (m.form == MovieName::Plain) host_.SetTitle(WindowTitleFor(name));
  if (o_.soundSystem == 2)
    for (const SpeakerRoute& r : AssignSpeakers(lib_.PlayingTracks(movie_)))
      lib_.SetSpeakers(movie_, r.trackId, r.speakers, r.count);

  // The first frame decodes while the display and window are prepared; the wait at the top of
  // FrameStep collects it.
  lib_.DecodeFrameAsync(movie_, 0, secondThread_);

  Size screen = o_.displayWidth ? Size{o_.displayWidth, o_.displayHeight} : host_.ScreenSize();
  movieSize_ = {movie_->width, movie_->height};
  int32_t wn = o_.width, wd = o_.widthDiv, hn = o_.height, hd = o_.heightDiv;
  // -1/1 on both axes asks for the full-screen size, worked out here because it depends on both
  // dimensions of the movie, while ResolveAxis handles one axis at a time.
  if (wn == -1 && wd == 1 && hn == -1 && hd == 1) {
    Size full = FullScreenSize(movieSize_, screen);
    wn = static_cast<int32_t>(full.width);
    hn = static_cast<int32_t>(full.height);
  }
  // A working copy, so flags changed for this movie do not carry over to the next one through o_.
  uint32_t displayFlags = o_.displayFlags;
  Size wanted{
      ResolveAxis(wn, wd, movieSize_.width, screen.width, kWidthFlagBase, &displayFlags),
      ResolveAxis(hn, hd, movieSize_.height, screen.height, kHeightFlagBase, &displayFlags)};
  // When the movie has no scale mode of its own, the converter may do the enlarging. The display's
  // scale flags are then dropped, or the picture would be scaled twice, and the movie's size
  // becomes the wanted one so that the buffer and ConvertFrame agree.
  if (ScaleMode(movie_->openFlags) == 0) {
    if (uint32_t mode = ConverterDoubling(movieSize_, wanted)) {
      displayFlags &= ~kScaleFlags;
      movie_->width = wanted.width;
      movie_->height = wanted.height;
      movie_->openFlags |= mode << ZELK_OPEN_SCALE_SHIFT;
      movieSize_ = wanted;
    }
  }
  if (o_.blackBackground || o_.showStats) paintBorders_ = false;

  std::string error;
  display_ = host_.OpenDisplay(movieSize_.width, movieSize_.height, displayFlags, &error);
  // The previous movie's display is still held at this point. If the new one cannot be opened
  // beside it, the old one is released and the open is tried once more.
  if (!display_ && spareDisplay_) {
    spareDisplay_.reset();
    display_ = host_.OpenDisplay(movieSize_.width, movieSize_.height, displayFlags, &error);
  }
  if (!display_) {
    host_.ShowWindow(false);
    host_.MessageBox(kErrorTitle, error, Box::Error);
    host_.DestroyWindow();
    CloseMovie();
    return false;
  }
  spareDisplay_.reset();
  display_->SetScale(wanted.width, wanted.height);

  // Needs display_ and movieSize_ set, since it fits the picture and moves the display's offset.
  PlaceWindowFor(wanted);
  // Read again because the doubling above may have set the mode; for these modes
  // PaintMaySkipPicture answers false.
  uint32_t mode = ScaleMode(movie_->openFlags);
  interlacedPaint_ = mode == 2 || mode == 5 || mode == 6;
  sleepBudget_ = 0;
  return true;
}

// Sizes and shows the window for a picture, with the statistics line above it when wanted.
// picture_ leaves the line's height out, so statusHeight_ is added wherever a client position is
// needed.
void Player::PlaceWindowFor(Size picture) {
  Size screen = host_.ScreenSize();
  uint32_t width = picture.width, height = picture.height;
  statusHeight_ = 0;
  int32_t x = x_, y = y_;
  if (x == kCentred)
    x = CentredX(static_cast<int32_t>(screen.width), static_cast<int32_t>(width), 0);
  if (y == kCentred)
    y = CentredY(static_cast<int32_t>(screen.height), static_cast<int32_t>(height), 0);
  if (o_.showStats) {
    Size text = host_.MeasureText(kStatsSample);
    text.width += 8;
    if (width < text.width) {
      // Widens the window on both sides, moving left by half the difference rounded down to a
      // multiple of 4: for a picture 100 wide and a text of 170, half of 70 is 35, so x moves by
      // 32.
      x -= static_cast<int32_t>(((text.width - width) / 2) & ~3u);
      width = text.width;
    }
    statusHeight_ = text.height;
    height += statusHeight_;
  }
  if (o_.blackBackground) {
    // The window covers the screen; the picture sits at (x, y) inside it.
    host_.FitPosition(&x, &y);
    host_.PlaceWindow(0, 0, screen.width, screen.height);
    picture_ = {x, y, static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height)};
  } else {
    host_.PlaceWindow(x, y, width, height);
    Recentre(width, height);
  }
  clientWidth_ = o_.blackBackground ? screen.width : width;
  host_.ShowWindow(true);
  display_->SetOffset(picture_.x, picture_.y + static_cast<int32_t>(statusHeight_));
  host_.PaintBorders(PictureInClient());
}

Player::LoopEnd Player::MessageLoop() {
  for (;;) {
    // Checked before polling because Tick can also run inside an event handler. Returning here
    // lets Run open the next movie before another event is handled.
    if (nextMovie_) {
      nextMovie_ = false;
      return LoopEnd::NextMovie;
    }
    Event e;
    if (!host_.PollEvent(&e)) {
      Idle();
      continue;
    }
    if (e.kind == Event::Quit) return LoopEnd::Quit;
    Dispatch(e);
  }
}

// Runs when no event is waiting. sleepBudget_ collects milliseconds to sleep, added here and in
// Tick, so that waiting does not keep the processor busy.
void Player::Idle() {
  Tick();
  if (pauseRequest_ || (!windowActive_ && !o_.noPauseOnFocusLoss)) sleepBudget_ += 5;
  if (sleepBudget_ > 0) {
    uint32_t start = host_.Milliseconds();
    host_.Sleep(static_cast<uint32_t>(std::min(sleepBudget_, 100)));
    // Subtracts the time really slept, so an overlong sleep is made up later: a budget of 5 that
    // took 15 ms leaves -10, and no sleep happens until it is positive again. The limit of -100
    // bounds that debt.
    sleepBudget_ -= static_cast<int32_t>(host_.Milliseconds() - start);
    sleepBudget_ = std::max(sleepBudget_, -100);
  }
  // The signed difference keeps the time test right when the millisecond counter wraps. A null
  // movie_ means no splash could be shown, and endRequest_ 2 is a quit key during the splash.
  if (splashShowing_ && !quitting_ &&
      (static_cast<int32_t>(host_.Milliseconds() - splashEndTime_) >= 0 || !movie_ ||
       endRequest_ == 2)) {
    // Stops Tick from drawing into the destroyed window; the message loop itself runs on until the
    // Quit event arrives.
    quitting_ = true;
    host_.DestroyWindow();
  }
}

void Player::Dispatch(const Event& e) {
  switch (e.kind) {
    case Event::Char:
      OnChar(e.character);
      break;
    case Event::Resized:
      OnResize(e.width, e.height);
      break;
    case Event::FocusGained:
      OnFocus(true);
      break;
    case Event::FocusLost:
      OnFocus(false);
      break;
    case Event::Exposed:
      OnPaint();
      break;
    case Event::Moved:
      OnMove();
      break;
    case Event::ButtonUp:
      OnButtonUp();
      break;
    case Event::Quit:
      break;
  }
}

void Player::Tick() {
  if (nextMovie_) return;
  // A quit request (endRequest_ 1) goes past the wait, so it takes effect even when no frame is
  // due.
  if ((movie_ && lib_.ShouldWait(movie_) && endRequest_ != 1) || quitting_) {
    sleepBudget_ += 1;
    return;
  }
  if (!done_ && endRequest_ != 1) {
    if (splashShowing_) sleepBudget_ += 100;
    if (movie_) FrameStep();
    return;
  }
  done_ = false;
  endRequest_ = 0;
  if (movie_) lib_.Pause(movie_, 1);
  if (Trim(names_).empty()) {
    // Reached when no names are left. The last pass leads to the closing splash; otherwise the
    // list starts again.
    if (--listLoops_ == 0) {
      StartClosingSplash();
      if (movie_) FrameStep();
      return;
    }
    names_ = listCopy_;
  }
  CloseMovie();
  // Kept for OpenMovie, which releases it once the new display is open or when the first attempt
  // fails.
  spareDisplay_ = std::move(display_);
  o_.loopCount = 1;
  // The next movie's window then opens where the user left this one. With a black background the
  // window covers the screen, so its position says nothing about the picture's.
  if (!o_.blackBackground) host_.WindowPosition(&x_, &y_);
  name_ = TakeName(names_);
  nextMovie_ = true;
}

void Player::FrameStep() {
  lib_.DecodeFrameWait(movie_);
  // The count drops only on the last frame: 2 becomes 1 and the movie starts over, then 1 becomes
  // 0 and done_ is set without advancing. A count of 0 steps past zero and keeps looping.
  if (movie_->frameNum == movie_->frameCount && --o_.loopCount == 0) {
    done_ = true;
  } else {
    lib_.AdvanceFrame(movie_);
    if (o_.loopCount != 1) movie_->openFlags |= ZELK_OPEN_LOOPING;
  }
  paintBorders_ = false;
  // Started before drawing so that decoding overlaps it; the next FrameStep waits for it.
  lib_.DecodeFrameAsync(movie_, 0, secondThread_);
  PixelArea area;
  if (display_->Lock(&area)) {
    lib_.ConvertFrame(movie_, area.memory, area.pitch, area.height, movie_->width, movie_->height,
                      display_->ConvertFlags() | convertFlags_);
    display_->Unlock();
  }
  // A full redraw is asked for after a resize, a paint or the start of the splash, and lasts for
  // one frame; other frames copy just the changed rectangles.
  if (convertFlags_ & ZELK_CONVERT_ALL) {
    display_->Blit(nullptr, 0);
  } else {
    int32_t n = lib_.GetDirtyRects(movie_, display_->BufferFlags());
    if (n > 0) display_->Blit(lib_.DirtyRects(movie_), n);
  }
  convertFlags_ &= ~ZELK_CONVERT_ALL;
  if (o_.showStats) {
    ZelkRealtimeStats stats{};
    lib_.GetRealtime(movie_, &stats);
    host_.DrawStatsLine(StatsLineText(stats), {0, picture_.y, static_cast<int32_t>(clientWidth_),
                                               static_cast<int32_t>(statusHeight_)});
  }
  // Pausing again after each frame while pauseRequest_ is set makes Enter a single-step key: it
  // resumes the library, one frame is drawn, and this line stops it.
  if (pauseRequest_) lib_.Pause(movie_, 1);
}

void Player::OnChar(uint32_t c) {
  uint32_t bit = c == ' ' || c == '\r' ? kControlPause
                 : c == '.'            ? kControlSkip
                 : c == 27             ? kControlQuit
                                       : 0;
  // Characters without a control bit are ignored, as are controls switched off in the options.
  if (!bit || (o_.disableControls & bit)) return;
  switch (c) {
    case ' ':
      // Flips between 0 and -1, so paused() only needs to test for nonzero.
      pauseRequest_ = ~pauseRequest_;
      if (movie_) lib_.Pause(movie_, pauseRequest_);
      break;
    case '\r':
      if (movie_) lib_.Pause(movie_, 0);
      break;
    case '.':
      // Ends this movie at the next Tick that does not wait; the splash cannot be skipped this
      // way.
      if (!splashShowing_) done_ = true;
      break;
    default:
      EndRequest();
      break;
  }
}

// Empties the list and leaves one pass, so Tick finds nothing more to play and goes to the splash.
// During the splash the request is 2, which Idle turns into a quit.
void Player::EndRequest() {
  listLoops_ = 1;
  names_.clear();
  endRequest_ = splashShowing_ ? 2 : 1;
  if (!splashShowing_ && movie_) {
    lib_.GetSummary(movie_, &summary_);
    haveSummary_ = true;
  }
  if (movie_) lib_.Pause(movie_, 0);
}

// The closing splash: the built-in one-frame movie takes the ended movie's place for 2.25 s,
// centred in the window (which grows to hold it when it is smaller and does not fill the
// screen). Without a splash, or when it cannot be shown, the idle step quits at once because no
// movie is open.
void Player::StartClosingSplash() {
  // The summary and the display's description must be taken before the movie is closed and its
  // display replaced; Finish shows them.
  if (movie_) {
    lib_.GetSummary(movie_, &summary_);
    haveSummary_ = true;
  }
  HZELK splash = splashMovie_
                     ? lib_.OpenMovie(static_cast<const char*>(splashMovie_), ZELK_OPEN_FROM_MEMORY)
                     : nullptr;
  if (display_) {
    summaryDisplay_ = display_->Describe();
    haveSummaryDisplay_ = true;
  }
  CloseMovie();
  splashShowing_ = true;
  if (!splash) return;
  movie_ = splash;

  host_.PaintBorders({0, 0, 0, 0});
  // The splash has one frame, so every FrameStep uses up a loop. The large count keeps it from
  // ending before splashEndTime_.
  o_.loopCount = 65536;
  splashEndTime_ = host_.Milliseconds() + kSplashMs;
  o_.showStats = false;
  pauseRequest_ = 0;
  lib_.Pause(movie_, 0);
  lib_.DecodeFrameAsync(movie_, 0, secondThread_);

  Size splashSize{movie_->width, movie_->height};
  Rect area = picture_;
  bool fits = area.width >= static_cast<int32_t>(splashSize.width) &&
              area.height >= static_cast<int32_t>(splashSize.height);
  // If the changed display mode is too small for the splash, the mode and the black background are
  // given up, and the splash gets a centred window below.
  if (!fits && (o_.displayFlags & kDisplayChangeMode) &&
      (o_.displayWidth < splashSize.width || o_.displayHeight < splashSize.height)) {
    o_.displayFlags &= ~kDisplayChangeMode;
    o_.blackBackground = false;
  }
  movieSize_ = splashSize;
  display_.reset();
  std::string error;
  display_ = host_.OpenDisplay(splashSize.width, splashSize.height, o_.displayFlags & ~kScaleFlags,
                               &error);
  // Closing the movie leaves movie_ null, which makes Idle quit without waiting for the splash
  // time.
  if (!display_) {
    CloseMovie();
    return;
  }
  display_->SetScale(splashSize.width, splashSize.height);
  if (!fits && !o_.blackBackground) {
    x_ = y_ = kCentred;
    PlaceWindowFor(splashSize);
  } else {
    // Centres the splash on the old picture's place: 320 wide over 640 at x 0 lands at 160. It
    // also works when the splash is larger, over a black background: 320 over 200 at x 300 starts
    // at 240.
    picture_ = {area.x + (area.width - static_cast<int32_t>(splashSize.width)) / 2,
                area.y + (area.height - static_cast<int32_t>(splashSize.height)) / 2,
                static_cast<int32_t>(splashSize.width), static_cast<int32_t>(splashSize.height)};
    display_->SetOffset(picture_.x, picture_.y + static_cast<int32_t>(statusHeight_));
    host_.PaintBorders(PictureInClient());
  }
  convertFlags_ |= ZELK_CONVERT_ALL;
}

// A click on the closing splash opens the product's page.
void Player::OnButtonUp() {
  if (splashShowing_ && movie_ && openAddress_) openAddress_(SplashAddress());
}

// Fits the movie into a client area of this size. The scale change makes the buffer's old content
// unusable, hence the full conversion.
void Player::Recentre(uint32_t cw, uint32_t ch) {
  picture_ = FitPicture(movieSize_, cw, ch, statusHeight_);
  display_->SetScale(static_cast<uint32_t>(picture_.width), static_cast<uint32_t>(picture_.height));
  convertFlags_ |= ZELK_CONVERT_ALL;
}

void Player::OnResize(uint32_t cw, uint32_t ch) {
  if (display_ && !o_.blackBackground) {
    clientWidth_ = cw;
    Recentre(cw, ch);
  }
  if (display_) display_->SetOffset(picture_.x, picture_.y + static_cast<int32_t>(statusHeight_));
  host_.PaintBorders(PictureInClient());
  // MessageLoop reaches Idle only when no event is waiting, so ticking here keeps the movie going
  // through a stream of resize events.
  Tick();
}

Rect Player::PictureInClient() const {
  return {picture_.x, picture_.y + static_cast<int32_t>(statusHeight_), picture_.width,
          picture_.height};
}

// The display buffer follows the picture's place on the screen.
void Player::OnMove() {
  if (display_) display_->SetOffset(picture_.x, picture_.y + static_cast<int32_t>(statusHeight_));
  Tick();
}

void Player::OnFocus(bool gained) {
  // Regaining focus restores the user's own pause state, so a movie paused by key stays paused.
  if (!o_.noPauseOnFocusLoss && movie_) lib_.Pause(movie_, gained ? pauseRequest_ : 1);
  windowActive_ = gained;
}

void Player::OnPaint() {
  host_.PaintBorders(PictureInClient());
  // The blit below shows the buffer as it is at once; this flag makes the next frame redraw the
  // whole picture.
  convertFlags_ |= ZELK_CONVERT_ALL;
  if (display_) {
    display_->Blit(nullptr, 0);
  }
  Tick();
}

void Player::CloseMovie() {
  if (movie_) lib_.CloseMovie(movie_);
  movie_ = nullptr;
}

// Takes what the summary needs, then closes the movie and both displays before the message box
// appears. After a splash the saved description is used, because display_ then belongs to the
// splash.
int Player::Finish() {
  std::string text;
  if (o_.showSummary) {
    if (!haveSummary_ && movie_) {
      lib_.GetSummary(movie_, &summary_);
      haveSummary_ = true;
    }
    if (haveSummary_)
      text = SummaryText(summary_, haveSummaryDisplay_ ? summaryDisplay_
                                   : display_          ? display_->Describe()
                                                       : DisplayDescription{});
    if (text.empty()) o_.showSummary = false;
  }
  CloseMovie();
  display_.reset();
  spareDisplay_.reset();
  if (o_.showSummary) {
    host_.Sleep(10);
    host_.MessageBox(kSummaryTitle, text, Box::Summary);
  }
  return 0;
}

}  // namespace zelkplay
