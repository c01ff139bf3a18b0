// What every tool does alike: --help and --version, exit 2 for a wrong command line (and no
// file made from a mistyped option), exit 1 with a message when its output cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <filesystem>
#include <string>

#include "decode/frame/doframe_movies.h"
#include "tools/tool_fixture.h"
#include "zelk/zelk.h"

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTools[] = {"zelkinfo", "zelkdec", "zelkenc", "zelksynth"};

class ToolConventions : public ToolFixture {
 protected:
  ToolConventions() : ToolFixture({"zelkinfo", "zelkdec", "zelkenc", "zelksynth"}) {}
};

TEST_F(ToolConventions, HelpVersionAndWrongArguments) {
  const fs::path stray = fs::current_path() / "-V";
  for (const char* tool : kTools) {
    SCOPED_TRACE(tool);
    const ToolRun help = Exec(tool, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + tool, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(Exec(tool, "-h").out, help.out);
    const ToolRun version = Exec(tool, "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out,
              std::string(tool) + " " + ZelkGetVersion() + " (libzelk " + ZelkGetVersion() + ")\n");
    for (const char* args : {"-V", "--no-such-option x", "x -V y", ""}) {
      const ToolRun run = Exec(tool, args);
      // zelksynth's defaults make a clip even from no arguments but a file name.
      if (std::string(tool) == "zelksynth" && *args == '\0') continue;
      EXPECT_EQ(run.exitCode, 2) << args;
      EXPECT_EQ(run.err.rfind(std::string(tool) + ": ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "") << args;
    }
    EXPECT_FALSE(fs::exists(stray));
    fs::remove(stray);
  }
}

// POSIX only: /dev/full and the shell's redirections.
#ifndef _WIN32
TEST_F(ToolConventions, AnOutputThatCannotBeWrittenFailsTheRun) {
  const std::string movie = Write("m.zlk", MakePictureMovie(PictureMovieRecipe{}));
  ASSERT_EQ(Exec("zelksynth", "--size 16x16 --frames 2 " + Path("a.y4m")).exitCode, 0);
  struct Case {
    const char* tool;
    std::string args;  // standard output goes where the args say
  } cases[] = {
      {"zelkinfo", movie + " >/dev/full"},
      {"zelkinfo", "--json " + movie + " >/dev/full"},
      {"zelkdec", movie + " --y4m /dev/full"},
      {"zelkdec", movie + " --md5 >/dev/full"},
      {"zelkenc", "-q -o /dev/full " + Path("a.y4m")},
      {"zelkenc", "-q -o - " + Path("a.y4m") + " >/dev/full"},
      {"zelksynth", "--size 16x16 --frames 2 /dev/full"},
      {"zelksynth", "--size 16x16 --frames 2 - >/dev/full"},
  };
  for (const Case& c : cases) {
    const std::string command = Tool(c.tool).string() + " " + c.args + " 2>" + Path("err");
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.tool << " " << c.args;
    EXPECT_NE(ReadFile(Path("err")).find("No space left on device"), std::string::npos)
        << c.tool << " " << c.args << ": " << ReadFile(Path("err"));
    // A failed output is removed only when it is a regular file.
    ASSERT_TRUE(fs::is_character_file("/dev/full")) << c.tool << " " << c.args;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace zelk::test
