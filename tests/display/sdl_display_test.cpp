// Real pixels through the SDL2 back end: a decoded frame shown in every style and read back from
// the window. By default on SDL's offscreen driver, read from the window's framebuffer; with
// ZELK_DISPLAY_SCREENSHOT=1 (tests/display/xvfb_pixels.sh starts an X server for it) on the X
// display, read from a screenshot (xwd) and checked against zelkdec's picture of the frame.
#if defined(ZELK_DISPLAY_SDL2)
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "decode/frame/doframe_fixture.h"
#include "decode/movie_fixture.h"
#include "tests/display/few_changes_movie.h"
#include "tests/platform/cpu_mask.h"
#include "zelk/zelkdisplay.h"

namespace zelk::display::test {
namespace {

constexpr uint32_t kWidth = 64, kHeight = 48;
// Where the picture starts inside the window. Show places it there and ReadBack looks for it
// there, so both must use these values. At the largest scale used, 3, the picture ends at 16 + 192
// = 208 and 8 + 144 = 152, still within the 240 x 180 window.
constexpr int32_t kOffsetX = 16, kOffsetY = 8;

bool Screenshots() {
  // Only a value starting with 1 turns screenshots on; unset, empty or 0 leaves the offscreen
  // path.
  const char* v = std::getenv("ZELK_DISPLAY_SCREENSHOT");
  return v && *v == '1';
}

// Pixels as 0xRRGGBB.
struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // No range check: callers keep x and y inside the image.
  uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// The next number of a PPM header, past white space and comments.
bool HeaderNumber(FILE* f, unsigned* out) {
  int c = std::fgetc(f);
  // The comment loop stops on the newline or at the end of the stream, and one more character is
  // then read. EOF is neither white space nor a digit, so a header that breaks off returns false
  // instead of looping.
  while (c == '#' || std::isspace(c)) {
    if (c == '#')
      while (c != '\n' && c != EOF) c = std::fgetc(f);
    c = std::fgetc(f);
  }
  if (!std::isdigit(c)) return false;
  *out = 0;
  for (; std::isdigit(c); c = std::fgetc(f)) *out = *out * 10 + unsigned(c - '0');
  return std::isspace(c);  // the single white-space byte before the pixels
}

// A binary PPM (P6, maxval 255) from a stream.
bool ReadPpm(FILE* f, Image* out) {
  unsigned w = 0, h = 0, maxval = 0;
  // The || chain reads the fields in stream order and stops at the first bad one, so its terms
  // cannot be reordered.
  if (std::fgetc(f) != 'P' || std::fgetc(f) != '6' || !HeaderNumber(f, &w) ||
      !HeaderNumber(f, &h) || !HeaderNumber(f, &maxval) || maxval != 255)
    return false;
  out->width = w, out->height = h;
  // Sized before any pixel is read: a stream that ends early returns false with the remaining
  // pixels black.
  out->pixels.resize(size_t(w) * h);
  for (uint32_t& p : out->pixels) {
    uint8_t rgb[3];
    if (std::fread(rgb, 1, 3, f) != 3) return false;
    p = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
  }
  return true;
}

// Captures the whole root window. If the pipe cannot be opened or the header is bad, the image
// stays empty and ReadBack fills its result with black.
Image Screenshot() {
  Image shot;
  FILE* f = popen("xwd -root -silent | convert xwd:- ppm:-", "r");
  if (f) {
    ReadPpm(f, &shot);
    pclose(f);
  }
  return shot;
}

// The window's picture area (client coordinates) of destWidth x destHeight.
Image ReadBack(SDL_Window* window, uint32_t destWidth, uint32_t destHeight) {
  Image out{destWidth, destHeight, std::vector<uint32_t>(size_t(destWidth) * destHeight)};
  if (Screenshots()) {
    const Image shot = Screenshot();
    // The screenshot is in screen coordinates, so the window's position is added to the picture's
    // offset within it.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    for (uint32_t j = 0; j < destHeight; ++j)
      for (uint32_t i = 0; i < destWidth; ++i)
        out.pixels[size_t(j) * destWidth + i] =
            shot.pixels.empty() ? 0 : shot.at(x + kOffsetX + i, y + kOffsetY + j);
    return out;
  }
  // The surface belongs to the window and is not freed here.
  SDL_Surface* s = SDL_GetWindowSurface(window);
  for (uint32_t j = 0; j < destHeight; ++j)
    for (uint32_t i = 0; i < destWidth; ++i) {
      Uint8 r, g, b;
      const auto* line = static_cast<const uint8_t*>(s->pixels) + (kOffsetY + j) * s->pitch;
      // Cleared first because memcpy fills only BytesPerPixel bytes, and a 16-bit or 24-bit format
      // would leave the rest undefined. Copying also avoids reading a pixel at an unaligned
      // address.
      Uint32 p = 0;
      std::memcpy(&p, line + (kOffsetX + i) * s->format->BytesPerPixel, s->format->BytesPerPixel);
      SDL_GetRGB(p, s->format, &r, &g, &b);
      out.pixels[size_t(j) * destWidth + i] = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
  return out;
}

// The largest difference of the three channels, not their sum: 0x102030 against 0x0F2434 differs
// by 1, 4 and 4, which gives 4. Bits above 23 are ignored.
uint32_t ChannelDistance(uint32_t a, uint32_t b) {
  uint32_t worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
    worst = std::max<uint32_t>(worst, uint32_t(d < 0 ? -d : d));
  }
  return worst;
}

// SDL and the decode threads are started once for the suite, while each test gets a movie and a
// window of its own. The movie stays on its first frame, so the references made in SetUp match
// whatever Show converts later.
class SdlDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SDL reads the driver's name while it initialises, so this has to come before SDL_Init.
    if (!Screenshots()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    zelk::test::StartDecodeThreads();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    zelk::test::PictureMovieRecipe recipe;
    recipe.width = kWidth;
    recipe.height = kHeight;
    recipe.frames = 1;
    recipe.rawEvery = 3;
    // Kept in a member because the movie is opened on this memory; it stays in place until
    // TearDown has closed the movie.
    bytes_ = zelk::test::MakePictureMovie(recipe);
    movie_ = ZelkOpenMovie(bytes_.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_NE(movie_, nullptr) << ZelkGetError();
    ASSERT_EQ(ZelkDecodeFrameAsync(movie_, 0, 0), 1);
    // Decoding runs asynchronously, so the references below must not be converted before this
    // wait.
    ZelkDecodeFrameWait(movie_);
    reference_ = Converted(movie_, kWidth, kHeight, false);
    yuvReference_ = Converted(movie_, kWidth, kHeight, true);
    window_ = SDL_CreateWindow("zelk display test", 40, 30, 240, 180, SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp has failed, and then there may be no window
    // yet.
    if (window_) SDL_DestroyWindow(window_);
    ZelkCloseMovie(movie_);
  }

  // The current frame converted to 32-bit RGB at the present processor-feature mask. The
  // renderer's YUV styles are held against the vector variant's colours, which follow the BT.601
  // formula; the scalar variant (chosen when the MMX bit is masked off) rounds and dithers in its
  // own way.
  static Image Converted(HZELK movie, uint32_t width, uint32_t height, bool forYuvStyle) {
    // The optional lets the mask exist only for the YUV styles. It is destroyed on return, so
    // later conversions run without it.
    std::optional<zelk::testing::ScopedCpuMask> vectorVariant;
    if (forYuvStyle) vectorVariant.emplace(NUV_CPU_MMX);
    Image out;
    out.width = width, out.height = height;
    out.pixels.resize(size_t(width) * height);
    ZelkConvertFrame(movie, out.pixels.data(), int32_t(width * 4), height, width, height,
                     Xrgb32 | ConvertAll);
    // The unused top byte is dropped so that pixels compare equal to the 0xRRGGBB values read back
    // from the window or a PPM.
    for (uint32_t& p : out.pixels) p &= 0xFFFFFF;
    return out;
  }

  // Shows the frame in the style at scale × its size and reads the picture back.
  Image Show(uint32_t style, uint32_t scale) {
    // Follows the order a player needs: open, scale and place, lock, convert, unlock, blit. The
    // window is read before the buffer is closed, while its destination size is still available.
    DisplayBuffer* b = DisplayBufferOpen(window_, kWidth, kHeight, style);
    EXPECT_NE(b, nullptr) << style << ": " << DisplayBufferGetError();
    // The failure is already recorded, and the empty image tells the caller to skip the
    // comparison.
    if (!b) return Image{};
    EXPECT_EQ(DisplayBufferSetScale(b, kWidth * scale, kHeight * scale), 1);
    // The vertical offset comes first in this call.
    DisplayBufferSetOffset(b, kOffsetY, kOffsetX);
    EXPECT_EQ(DisplayBufferLock(b), 1);
    // memory and pitch are used only between lock and unlock, and the buffer's own flags tell the
    // converter which pixel format to write.
    ZelkConvertFrame(movie_, b->memory, b->pitch, kHeight, kWidth, kHeight, b->flags | ConvertAll);
    DisplayBufferUnlock(b);
    DisplayBufferBlit(b, nullptr, 0);
    const Image shown = ReadBack(window_, b->destWidth, b->destHeight);
    DisplayBufferClose(b);
    return shown;
  }

  // The largest channel difference between the shown picture and the reference scaled up.
  uint32_t Distance(const Image& shown, const Image& reference, uint32_t scale) const {
    // Each reference pixel stands for a square of scale x scale shown pixels: at scale 3, columns
    // 3 to 5 are all held against column 1. A tolerance of 0 therefore demands plain pixel
    // repetition, with no smoothing.
    uint32_t worst = 0;
    for (uint32_t y = 0; y < kHeight * scale; ++y)
      for (uint32_t x = 0; x < kWidth * scale; ++x)
        worst =
            std::max(worst, ChannelDistance(shown.at(x, y), reference.at(x / scale, y / scale)));
    return worst;
  }

  std::vector<uint8_t> bytes_;
  HZELK movie_ = nullptr;
  Image reference_;
  Image yuvReference_;
  SDL_Window* window_ = nullptr;
};

TEST_F(SdlDisplay, EveryStyleShowsTheDecodedFrame) {
  struct Case {
    uint32_t style, scale;
    uint32_t tolerance;  // YUV styles: the renderer's BT.601 conversion against ours (3 seen)
  } cases[] = {
      {BlitAutomatic, 1, 0},          {BlitPrimary, 1, 0},
      {BlitDibSection, 1, 0},         {BlitDibSection, 2, 0},
      {BlitOverlayYV12, 1, 4},        {BlitOverlayYUY2, 2, 4},
      {BlitOverlayUYVY, 1, 4},        {BlitOffscreenYV12, 1, 4},
      {BlitOffscreenYUY2, 1, 4},      {BlitOffscreenUYVY, 3, 4},
      {BlitOffscreenVideoRgb, 1, 0},  {BlitOffscreenVideoRgb, 2, 0},
      {BlitOffscreenSystemRgb, 1, 0}, {BlitOffscreenSystemRgb, 2, 0},
  };
  for (const Case& c : cases) {
    const Image shown = Show(c.style, c.scale);
    if (shown.pixels.empty()) continue;
    // The tolerance also picks the reference: RGB styles must match exactly, YUV styles are held
    // against the YUV reference.
    EXPECT_LE(Distance(shown, c.tolerance ? yuvReference_ : reference_, c.scale), c.tolerance)
        << DisplayStyleName(c.style) << " at " << c.scale << "x";
  }
}

// Only the changed areas are converted and blitted after a full redraw, yet the whole picture is
// compared each time. An area missed by either step shows up as old pixels.
TEST_F(SdlDisplay, DirtyRectangleBlitsKeepTheWholeFrameOnScreen) {
  const std::vector<uint8_t> bytes = FewChangesMovie();
  struct Case {
    uint32_t style, tolerance;
  } cases[] = {{BlitDibSection, 0},
               {BlitOffscreenVideoRgb, 0},
               {BlitOffscreenSystemRgb, 0},
               {BlitOffscreenYUY2, 4}};
  for (const Case& c : cases) {
    // Each style opens the movie afresh, since the loop below advances it to the end.
    HZELK movie = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
    ASSERT_NE(movie, nullptr) << ZelkGetError();
    const uint32_t w = movie->width, h = movie->height;
    DisplayBuffer* b = DisplayBufferOpen(window_, w, h, c.style);
    ASSERT_NE(b, nullptr) << DisplayBufferGetError();
    DisplayBufferSetOffset(b, kOffsetY, kOffsetX);
    for (uint32_t frame = 1; frame <= movie->frameCount; ++frame) {
      ASSERT_EQ(ZelkDecodeFrameAsync(movie, 0, 0), 1);
      ZelkDecodeFrameWait(movie);
      // Read once before the lock, so that conversion and blit agree on whether this frame is
      // drawn whole.
      const bool redraw = (b->flags & BufferDirty) != 0;
      ASSERT_EQ(DisplayBufferLock(b), 1);
      ZelkConvertFrame(movie, b->memory, b->pitch, h, w, h, b->flags | (redraw ? ConvertAll : 0));
      DisplayBufferUnlock(b);
      if (redraw) {
        DisplayBufferBlit(b, nullptr, 0);
      } else {
        // The count belongs to the list that ZelkDirtyRects returns. The fourth frame, for
        // instance, repaints 8x8 luma blocks at (48, 24) and (88, 0), so two separate places have
        // to reach the window.
        const int32_t count = ZelkGetDirtyRects(movie, b->flags);
        DisplayBufferBlit(b, ZelkDirtyRects(movie), uint32_t(count));
      }
      // A full conversion of the same frame, independent of the dirty areas, serves as the
      // expected picture.
      const Image whole = Converted(movie, w, h, c.tolerance != 0);
      const Image shown = ReadBack(window_, w, h);
      uint32_t worst = 0;
      for (uint32_t i = 0; i < whole.pixels.size(); ++i)
        worst = std::max(worst, ChannelDistance(shown.pixels[i], whole.pixels[i]));
      EXPECT_LE(worst, c.tolerance) << DisplayStyleName(c.style) << ", frame " << frame;
      // Comes after the comparison, because Converted works on the movie's current frame.
      ZelkAdvanceFrame(movie);
    }
    DisplayBufferClose(b);
    ZelkCloseMovie(movie);
  }
}

// Ties the RGB reference to the picture that the separate command-line decoder writes, so the
// screenshot tests do not rest on this process's conversion alone.
TEST_F(SdlDisplay, ScreenshotReferenceIsZelkdecsPicture) {
  if (!Screenshots()) GTEST_SKIP() << "only with ZELK_DISPLAY_SCREENSHOT=1";
  const std::filesystem::path zelkdec =
      std::filesystem::path(ZELK_TOOLS_DIR) / "zelkdec" / "zelkdec";
  if (!std::filesystem::exists(zelkdec)) GTEST_SKIP() << "zelkdec is not built";
  // The other process cannot see this memory, so the movie goes through a temporary file.
  zelk::test::TempFile movie(bytes_);
  // zelkdec fills in the frame number, counting from 1, hence the _00001 name opened below.
  const std::string out = std::string(movie.path()) + "_%05d.ppm";
  const std::string command =
      zelkdec.string() + " " + movie.path() + " --ppm " + out + " --frames 1 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string first = std::string(movie.path()) + "_00001.ppm";
  FILE* f = std::fopen(first.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  Image decoded;
  EXPECT_TRUE(ReadPpm(f, &decoded));
  std::fclose(f);
  // The PPM has a name of its own beside the temporary movie, so it is deleted separately.
  std::remove(first.c_str());
  EXPECT_EQ(decoded.pixels, reference_.pixels);
}

}  // namespace
}  // namespace zelk::display::test
#endif
