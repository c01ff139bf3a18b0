/*
 * Paints each picture from its frame number alone, keeping no state between calls, so frames can
 * be drawn in any order. DrawScene lays a full background first and then puts the panels, moving
 * shapes, text band and counter over it, so later calls cover earlier ones. Layout supplies sizes
 * derived from the canvas, while Bounce, Swing and Turn convert the frame number into positions.
 * Most periods are multiples of framesPerSecond, which must not be zero because it is used as a
 * divisor.
 */
#include "scene.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "trig.h"

namespace zelksynth {
namespace {

constexpr std::string_view kScrollText =
    "ZELK EXAMPLE MOVIE - drawn, sung and encoded by our own code - The quick brown fox jumps "
    "over the lazy dog. 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";

constexpr std::array<Rgb, 7> kBars = {{{191, 191, 191},
                                       {191, 191, 0},
                                       {0, 191, 191},
                                       {0, 191, 0},
                                       {191, 0, 191},
                                       {191, 0, 0},
                                       {0, 0, 191}}};

// Sizes follow the picture height so the layout looks alike at every size.
struct Layout {
  explicit Layout(const Canvas& c)
      : w(c.width()), h(c.height()), unit(std::max(1, h / 90)), margin(2 * unit) {}
  // Members initialise in this order, and it matters: unit needs h, and margin needs unit. A
  // height of 360 gives unit 4 and margin 8.
  int w, h, unit, margin;
};

bool SecondHalf(const SceneTime& t) {
  // For 150 frames the cut comes at frame 75; a one-frame clip shows the second half.
  return t.frame >= t.frames / 2;
}

// 0 to range and back once per period frames.
int Bounce(uint32_t frame, uint32_t period, int range) {
  // With period 100 and range 560, frames 25, 50 and 75 give 280, 560 and 280. A period of 1 has
  // no half to divide by and stays at 0.
  const int64_t half = period / 2, at = frame % period;
  const int64_t up = at < half ? at : period - at;
  return half == 0 ? 0 : int(up * range / half);
}

// Offset of amplitude amp along a sine of the phase.
int Swing(uint32_t phase, int amp) {
  // The sine peaks at 32767 of 32768 and division truncates, so an amp of 160 reaches 159.
  return int(int64_t(Sine(phase)) * amp / kSineOne);
}

void HueBackground(const SceneTime& t, const Layout& l, Canvas& c) {
  // Two turns of the colour wheel across the width, scrolling left: motion search pays.
  const int64_t shift = int64_t(t.frame) * 3;
  for (int y = 0; y < l.h; ++y) {
    const uint32_t brightness = uint32_t(110 + 120 * y / l.h);
    for (int x = 0; x < l.w; ++x) {
      c.Set(x, y, HueColour(uint32_t((x + shift) * 512 / l.w), brightness));
    }
  }
}

void CheckeredBackground(const Layout& l, Canvas& c) {
  // At least 1, or heights below 9 would divide by zero.
  const int tile = std::max(1, l.h / 9);
  for (int y = 0; y < l.h; ++y) {
    const int r = 20 + 90 * y / l.h, g = 30 + 10 * y / l.h, b = 90 + 30 * y / l.h;
    for (int x = 0; x < l.w; ++x) {
      const int lift = (x / tile + y / tile) % 2 ? 24 : 0;
      c.Set(x, y, {uint8_t(r + lift), uint8_t(g + lift), uint8_t(b + lift)});
    }
  }
}

void StillPanels(const Layout& l, Canvas& c) {
  const int barsWidth = l.w / 4, x0 = l.w - l.margin - barsWidth;
  for (int i = 0; i < int(kBars.size()); ++i) {
    // Each bar ends at the very value where the next starts, so rounding leaves no gaps: a width
    // of 160 splits at 0, 22, 45, 68 and so on to 160.
    c.FillRect({x0 + barsWidth * i / 7, l.margin, x0 + barsWidth * (i + 1) / 7, l.margin + l.h / 6},
               kBars[i]);
  }
  c.NoiseRect({l.margin, l.h / 3, l.margin + l.w / 5, l.h / 3 + l.h / 5}, 7);
}

void MovingShapes(const SceneTime& t, const Layout& l, Canvas& c) {
  const uint32_t second = t.framesPerSecond;

  const int blockW = l.w / 8, blockH = l.h / 6;
  const int bx = Bounce(t.frame, 3 * second, l.w - blockW), by = l.h / 2 - blockH / 2;
  c.FillRect({bx, by, bx + blockW, by + blockH}, {250, 210, 40});

  const uint32_t loop = Turn(t.frame, 5 * second);
  // The vertical swing runs at twice the horizontal phase, which draws the figure-8; the doubled
  // phase wraps harmlessly at a full turn.
  c.Disc(l.w / 2 + Swing(loop, l.w / 4), l.h / 2 + Swing(2 * loop, l.h / 5), l.h / 12, l.h / 7,
         {230, 40, 200});

  const uint32_t orbit = Turn(t.frame, 4 * second);
  // A quarter turn ahead makes x a cosine, and equal amplitudes make the path a circle.
  c.Disc(l.w / 2 + Swing(orbit + (1u << 30), l.h / 3), l.h / 2 + Swing(orbit, l.h / 3), l.h / 10,
         l.h / 10, {40, 220, 230});

  const int side = l.h / 5, span = l.w + side;
  // Starts just off the left edge and wraps after leaving on the right: at 640x360, side is 72 and
  // span 712, so x runs from -72 to 638 and restarts at frame 356.
  const int sx = int(int64_t(t.frame) * 2 % span) - side;
  const int sy = l.h / 8 + Bounce(t.frame, 6 * second, l.h / 3);
  c.NoiseRect({sx, sy, sx + side, sy + side}, 11);
}

void ScrollingText(const SceneTime& t, const Layout& l, Canvas& c) {
  const int top = l.h - l.margin - 9 * l.unit;
  // Must come before the text, which would otherwise be scaled too.
  c.ScaleRect({0, top, l.w, top + 9 * l.unit}, 90);
  // Text width plus picture width lets the line enter at the right edge and scroll out fully
  // before it repeats.
  const int span = TextWidth(kScrollText, l.unit) + l.w;
  const int x = l.w - int(int64_t(t.frame) * 2 * l.unit % span);
  c.Text(x, top + l.unit, l.unit, kScrollText, {255, 255, 255});
}

void Counter(const SceneTime& t, const Layout& l, Canvas& c) {
  char frame[24], clock[24];
  std::snprintf(frame, sizeof frame, "FRAME %04u", unsigned(t.frame));
  // Frame 160 at 25 per second reads 00:06+10.
  const uint32_t seconds = t.frame / t.framesPerSecond, rest = t.frame % t.framesPerSecond;
  std::snprintf(clock, sizeof clock, "%02u:%02u+%02u", unsigned(seconds / 60),
                unsigned(seconds % 60), unsigned(rest));
  const int line = 8 * l.unit, width = TextWidth("FRAME 0000", l.unit);
  c.FillRect({l.margin, l.margin, l.margin + width + 2 * l.unit, l.margin + 2 * line + l.unit},
             {0, 0, 0});
  c.Text(l.margin + l.unit, l.margin + l.unit, l.unit, frame, {255, 255, 255});
  c.Text(l.margin + l.unit, l.margin + l.unit + line, l.unit, clock, {255, 200, 60});
}

}  // namespace

void DrawScene(const SceneTime& time, Canvas& canvas) {
  const Layout layout(canvas);
  if (SecondHalf(time)) {
    CheckeredBackground(layout, canvas);
  } else {
    HueBackground(time, layout, canvas);
  }
  StillPanels(layout, canvas);
  MovingShapes(time, layout, canvas);
  ScrollingText(time, layout, canvas);
  Counter(time, layout, canvas);
}

void DrawAlphaScene(const SceneTime& time, Canvas& canvas) {
  const Layout l(canvas);
  // The disc covers only part of the picture, so earlier canvas content would show without this.
  canvas.FillRect({0, 0, l.w, l.h}, {0, 0, 0});
  const int outer = l.h / 4, inner = outer / 2;
  const int x = Bounce(time.frame, 4 * time.framesPerSecond, l.w);
  const int y = l.h / 2 + Swing(Turn(time.frame, 2 * time.framesPerSecond), l.h / 6);
  canvas.Disc(x, y, inner, outer, {255, 255, 255});
}

}  // namespace zelksynth
