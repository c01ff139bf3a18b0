// zelkshow on SDL's offscreen driver: it plays, names its style, and reports what cannot work.
#include <gtest/gtest.h>

#include <cstdlib>

#include "decode/frame/doframe_movies.h"
#include "tools/tool_fixture.h"

namespace {

using zelk::test::ToolRun;

class ZelkshowTest : public zelk::test::ToolFixture {
 protected:
  ZelkshowTest() : ToolFixture({"zelkshow"}) {}
  void SetUp() override {
    // The base fixture is set up first, then the driver variable goes into this process's
    // environment, which the tool inherits when it is started, so no display is needed.
    ToolFixture::SetUp();
#if defined(_WIN32)
    _putenv_s("SDL_VIDEODRIVER", "offscreen");
#else
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
    zelk::test::PictureMovieRecipe r;
    // One frame more than the 3 that the playing test asks for, so "shown 3 frames" comes from the
    // --frames limit and not from the movie's end.
    r.frames = 4;
    movie_ = Write("m.zlk", zelk::test::MakePictureMovie(r));
  }
  std::string movie_;
};

TEST_F(ZelkshowTest, PlaysTheFramesInTheChosenStyle) {
  for (const char* style : {"2", "7"}) {
    const ToolRun run = Exec(movie_ + " --style " + style + " --scale 2 --frames 3");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("style ") + style), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("shown 3 frames"), std::string::npos) << run.out;
  }
}

TEST_F(ZelkshowTest, ReportsWhatCannotWork) {
  ToolRun run = Exec(movie_ + " --style 1 --scale 2");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("No capable blitting style available."), std::string::npos) << run.err;
  // 11 is one past the upper bound. Bad arguments exit with 2, while a style or movie that fails
  // at run time exits with 1.
  run = Exec(movie_ + " --style 11");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--style needs 0 to 10"), std::string::npos) << run.err;
  run = Exec(Path("missing.zlk"));
  EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
