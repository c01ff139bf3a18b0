// Real pixels through the Windows back ends: a decoded frame shown in one blit style in a window
// of its own, for a screenshot of the X display that Wine draws on. tests/display/wine_pixels.sh
// runs it once per style (one style per process) with ZELK_DISPLAY_SHOT_DIR set, takes the
// screenshot when the test says it is ready, and compares the picture's place with the frame.
#if defined(ZELK_DISPLAY_GDI)
#include <windows.h>
// windows.h first
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "decode/frame/doframe_fixture.h"
#include "zelk/zelkdisplay.h"

namespace zelk::display::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kWidth = 64, kHeight = 48;

uint32_t EnvNumber(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? uint32_t(std::strtoul(v, nullptr, 10)) : fallback;
}

// The frame as a binary PPM, each pixel repeated scale times in both directions.
void WriteReference(const fs::path& path, const std::vector<uint32_t>& xrgb, uint32_t scale) {
  FILE* f = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "P6\n%u %u\n255\n", kWidth * scale, kHeight * scale);
  for (uint32_t y = 0; y < kHeight * scale; ++y)
    for (uint32_t x = 0; x < kWidth * scale; ++x) {
      const uint32_t p = xrgb[(y / scale) * kWidth + x / scale];
      const uint8_t rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
}

void Pump(uint32_t ms) {
  const DWORD end = GetTickCount() + ms;
  while (GetTickCount() < end) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
}

TEST(WinDisplay, ShowsTheFrameForAScreenshot) {
  const char* dirText = std::getenv("ZELK_DISPLAY_SHOT_DIR");
  if (!dirText) GTEST_SKIP() << "run by tests/display/wine_pixels.sh";
  const fs::path dir = dirText;
  const uint32_t style = EnvNumber("ZELK_DISPLAY_STYLE", 2);
  const uint32_t scale = EnvNumber("ZELK_DISPLAY_SCALE", 1);
  zelk::test::StartDecodeThreads();
  zelk::test::PictureMovieRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  recipe.frames = 1;
  recipe.rawEvery = 3;
  const std::vector<uint8_t> bytes = zelk::test::MakePictureMovie(recipe);
  HZELK movie = ZelkOpenMovie(bytes.data(), ZELK_OPEN_FROM_MEMORY);
  ASSERT_NE(movie, nullptr) << ZelkGetError();
  ASSERT_EQ(ZelkDecodeFrameAsync(movie, 0, 0), 1);
  ZelkDecodeFrameWait(movie);
  std::vector<uint32_t> reference(kWidth * kHeight);
  ZelkConvertFrame(movie, reference.data(), kWidth * 4, kHeight, kWidth, kHeight,
                   Xrgb32 | ConvertAll);
  WriteReference(dir / "reference.ppm", reference, scale);

  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "ZelkDisplayTest";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "ZelkDisplayTest", "zelk display test", WS_POPUP | WS_VISIBLE,
                                40, 30, 240, 180, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  Pump(200);
  const uint32_t stretch = scale > 1 ? StretchWidthMultiple | StretchHeightMultiple : 0;
  DisplayBuffer* b = DisplayBufferOpen(window, kWidth, kHeight, style | stretch);
  ASSERT_NE(b, nullptr) << DisplayBufferGetError();
  ASSERT_EQ(DisplayBufferSetScale(b, kWidth * scale, kHeight * scale), 1);
  DisplayBufferSetOffset(b, 8, 16);
  ASSERT_EQ(DisplayBufferLock(b), 1);
  ZelkConvertFrame(movie, b->memory, b->pitch, kHeight, kWidth, kHeight, b->flags | ConvertAll);
  DisplayBufferUnlock(b);
  DisplayBufferBlit(b, nullptr, 0);
  GdiFlush();
  FILE* place = std::fopen((dir / "place.txt").string().c_str(), "w");
  ASSERT_NE(place, nullptr);
  std::fprintf(place, "%d %d %u %u %s\n", b->screenX, b->screenY, b->destWidth, b->destHeight,
               DisplayBufferStyleName(b));
  std::fclose(place);
  std::fclose(std::fopen((dir / "ready").string().c_str(), "w"));
  // Keep the picture up until the screenshot is taken (at most 10 s).
  for (int i = 0; i < 1000 && !fs::exists(dir / "done"); ++i) Pump(10);
  DisplayBufferClose(b);
  DestroyWindow(window);
  ZelkCloseMovie(movie);
}

}  // namespace
}  // namespace zelk::display::test
#endif
