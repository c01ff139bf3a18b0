// Where zelkdec reads its movie from and what it refuses: standard input and pipes (read whole
// first), an output that is the input, and movies of no pixels.
// POSIX only: the cases need pipes and links.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "decode/frame/doframe_movies.h"
#include "tools/tool_fixture.h"

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

class ZelkdecInput : public ToolFixture {
 protected:
  ZelkdecInput() : ToolFixture({"zelkdec", "zelkinfo"}) {}
};

TEST_F(ZelkdecInput, StandardInputAndPipesAreReadWhole) {
  PictureMovieRecipe r;
  r.tracks = 1;
  const std::string movie = Write("m.zlk", MakePictureMovie(r));
  const std::string md5 = Exec(movie + " --md5").out;
  ASSERT_EQ(md5.size(), 33u);
  const std::string info = Exec("zelkinfo", "--json " + movie).out;
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  // The shell feeds the pipe while the tool reads it.
  auto fromPipe = [&](const std::string& tool, const std::string& args) {
    const std::string command = "(cat " + movie + " >" + Path("fifo") + " &); " +
                                Tool(tool).string() + " " + args + " >" + Path("out");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(Path("out"));
  };
  const ToolRun fromStdin = Exec("- --md5 <" + movie);
  EXPECT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, md5);
  EXPECT_EQ(fromPipe("zelkdec", Path("fifo") + " --md5 --threads 2"), md5);
  const std::string tail = info.substr(info.find(",\"version\""));
  EXPECT_EQ(fromPipe("zelkinfo", "--json " + Path("fifo")),
            "{\"file\":\"" + Path("fifo") + "\"" + tail);
  const ToolRun infoFromStdin = Exec("zelkinfo", "- <" + movie);
  EXPECT_EQ(infoFromStdin.exitCode, 0) << infoFromStdin.err;
  EXPECT_NE(infoFromStdin.out.find("Frames:             6"), std::string::npos)
      << infoFromStdin.out;
}
TEST_F(ZelkdecInput, RefusesAnOutputThatIsTheInput) {
  const std::string movie = Write("m.zlk", MakePictureMovie(PictureMovieRecipe{}));
  const std::string before = ReadFile(movie);
  fs::create_symlink("m.zlk", Path("alias.zlk"));
  for (const std::string& args :
       {"--y4m " + movie, "--percent " + Path("alias.zlk"), "--alpha " + movie, "--wav " + movie}) {
    const ToolRun run = Exec(movie + " " + args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_NE(run.err.find("is the input; choose another output"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadFile(movie), before);
}

// A movie of 0 x 0 pixels opens; its pictures hold no bytes.
TEST_F(ZelkdecInput, AMovieOfNoPixels) {
  PictureMovieRecipe r;
  r.width = 0;
  r.height = 0;
  r.frames = 3;
  const std::string movie = Write("m.zlk", MakePictureMovie(r));
  const ToolRun md5 = Exec(movie + " --frame-md5");
  ASSERT_EQ(md5.exitCode, 0) << md5.err;
  // The digest of nothing, once per frame.
  EXPECT_EQ(md5.out,
            "d41d8cd98f00b204e9800998ecf8427e\nd41d8cd98f00b204e9800998ecf8427e\n"
            "d41d8cd98f00b204e9800998ecf8427e\n");
  const ToolRun y4m = Exec(movie + " --y4m -");
  EXPECT_EQ(y4m.exitCode, 1);
  EXPECT_NE(y4m.err.find("no pixels"), std::string::npos) << y4m.err;
}

}  // namespace
}  // namespace zelk::test

#endif  // _WIN32
