// zelkshow: plays a movie's pictures in a window through the display buffer, at the movie's
// rate, without sound: the smallest player loop, for a person to look at a blit style.
#include <cstdio>
#include <string>

#include "demowindow.h"
#include "options.h"
#include "zelk/zelk.h"
#include "zelk/zelkdisplay.h"

namespace {

int Fail(const char* what, const char* why) {
  std::fprintf(stderr, "zelkshow: %s: %s\n", what, why);
  return 1;
}

// The stretch request of showing the picture `scale` times its size.
uint32_t StretchRequest(uint32_t scale) {
  return scale > 1 ? ZELK_STRETCH_WIDTH_MULTIPLE | ZELK_STRETCH_HEIGHT_MULTIPLE : 0;
}

// Converts the frame collected last into the buffer and copies what changed to the window.
void Show(HZELK movie, ZelkDisplayBuffer* b) {
  // A dirty buffer needs the whole picture again: the conversion is then asked for everything and
  // the blit gets no rectangle list. Otherwise only the rectangles that the movie reports for this
  // frame are copied.
  const bool redraw = (b->flags & ZELK_BUFFER_DIRTY) != 0;
  if (!DisplayBufferLock(b)) return;
  ZelkConvertFrame(movie, b->memory, b->pitch, b->height, movie->width, movie->height,
                   b->flags | (redraw ? ZELK_CONVERT_ALL : 0));
  DisplayBufferUnlock(b);
  if (redraw) {
    DisplayBufferBlit(b, nullptr, 0);
    return;
  }
  const int32_t count = ZelkGetDirtyRects(movie, b->flags);
  if (count > 0) DisplayBufferBlit(b, ZelkDirtyRects(movie), uint32_t(count));
}

// Owns the window and the display buffer and closes both on its ways out; the movie stays the
// caller's. The buffer draws into the window, so it is opened after it and closed before it.
int Play(const zelkshow::Options& o, HZELK movie) {
  const int w = int(movie->width * o.scale), h = int(movie->height * o.scale);
  std::string error;
  zelkshow::DemoWindow* window = zelkshow::OpenWindow(o.movie, w, h, &error);
  if (!window) return Fail("window", error.c_str());
  ZelkDisplayBuffer* b = DisplayBufferOpen(zelkshow::WindowHandle(window), movie->width,
                                           movie->height, o.style | StretchRequest(o.scale));
  if (!b) {
    zelkshow::CloseWindow(window);
    return Fail(o.movie.c_str(), DisplayBufferGetError());
  }
  // A refused scale does not end playback: the message names the size the buffer settled on, and
  // the loop goes on with that.
  if (!DisplayBufferSetScale(b, movie->width * o.scale, movie->height * o.scale))
    std::fprintf(stderr, "zelkshow: this style cannot show %ux; shown at %ux%u\n", o.scale,
                 b->destWidth, b->destHeight);
  std::printf("%s: %ux%u, %u frames, style %u \"%s\"\n", o.movie.c_str(), movie->width,
              movie->height, movie->frameCount, b->style, DisplayBufferStyleName(b));
  uint32_t shown = 0;
  // A frame count wins over --loop, and 0 means no limit. For a movie of 100 frames, --frames 250
  // gives 250, --loop alone gives 0, and neither gives 100.
  const uint32_t limit = o.frames ? o.frames : o.loop ? 0 : movie->frameCount;
  // Starts the first decode ahead of the loop, because each pass begins by waiting for one already
  // under way. The pass then advances and starts the next decode before it shows the collected
  // frame.
  ZelkDecodeFrameAsync(movie, 0, 0);
  while (limit == 0 || shown < limit) {
    const zelkshow::WindowEvent event = zelkshow::PollWindow(window);
    if (event == zelkshow::WindowEvent::kQuit) break;
    if (event == zelkshow::WindowEvent::kMoved) DisplayBufferSetOffset(b, 0, 0);
    // While the next frame is not due, a short sleep and another poll keep the window responsive
    // without a busy loop.
    if (ZelkShouldWait(movie)) {
      zelkshow::SleepMilliseconds(1);
      continue;
    }
    ZelkDecodeFrameWait(movie);
    ZelkAdvanceFrame(movie);
    ZelkDecodeFrameAsync(movie, 0, 0);
    Show(movie, b);
    ++shown;
  }
  // However the loop ends, one decode has been started and not waited for. It must finish before
  // the buffer is closed here and the movie in main.
  ZelkDecodeFrameWait(movie);
  std::printf("shown %u frames\n", shown);
  DisplayBufferClose(b);
  zelkshow::CloseWindow(window);
  return 0;
}

}  // namespace

// Exits with 2 for an unusable command line, 1 when the window system, the movie, the window or
// the buffer cannot be opened, and 0 after playback, including one ended by the user.
int main(int argc, char** argv) {
  zelkshow::Options o;
  std::string error;
  if (!zelkshow::ParseOptions(argc, argv, &o, &error)) {
    std::fprintf(stderr, "zelkshow: %s\n%s", error.c_str(), zelkshow::kUsage);
    return 2;
  }
  if (!zelkshow::StartWindows(&error)) return Fail("windows", error.c_str());
  ZelkStartAsyncThread(0);
  ZelkSetSoundTracks(0, nullptr);  // pictures only
  HZELK movie = ZelkOpenMovie(o.movie.c_str(), ZELK_OPEN_TRACKS);
  int result = 1;
  if (movie) {
    result = Play(o, movie);
    ZelkCloseMovie(movie);
  } else {
    Fail(o.movie.c_str(), ZelkGetError());
  }
  zelkshow::StopWindows();
  return result;
}
