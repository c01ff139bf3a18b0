// Where zelkenc's movie goes: devices, pipes and standard output are written straight through,
// a symbolic link writes the file it names, an output that is an input is refused, and an
// interrupted run leaves no temporary file.
// POSIX only: the cases need pipes, devices, links and signals.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sdk/encode/video/enc/syntheticclip.h"
#include "tools/tool_fixture.h"

namespace zelk::test {
namespace {

namespace fs = std::filesystem;

class ZelkencOutput : public ToolFixture {
 protected:
  ZelkencOutput() : ToolFixture({"zelkenc"}) {}

  static std::string ClipBytes(uint32_t frames) {
    std::string out = "YUV4MPEG2 W32 H16 F10:1 Ip A1:1 C420jpeg\n";
    enc::SyntheticClip clip(32, 16);
    for (uint32_t i = 0; i < frames; ++i) {
      clip.Draw(i, 12);
      out += "FRAME\n";
      for (const auto* plane : {&clip.y, &clip.u, &clip.v})
        out.append(reinterpret_cast<const char*>(plane->data()), plane->size());
    }
    return out;
  }
  std::string Clip() const {
    std::ofstream(Path("in.y4m"), std::ios::binary) << ClipBytes(4);
    return Path("in.y4m");
  }
  // Names in the folder that hold "partial".
  int Partials() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      n += e.path().filename().string().find("partial") != std::string::npos;
    return n;
  }
};

TEST_F(ZelkencOutput, NonRegularTargetsAreWrittenThrough) {
  const std::string clip = Clip();
  ASSERT_EQ(Exec("-q -o " + Path("ref.zlk") + " " + clip).exitCode, 0);
  const std::string movie = ReadFile(Path("ref.zlk"));

  // Standard output, from standard input too.
  ToolRun run = Exec("-o - - <" + clip);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, movie);
  EXPECT_NE(run.err.find("4 frames"), std::string::npos) << "the summary goes to stderr";

  // A pipe: the reader sees the whole movie, and the pipe stays a pipe.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(Exec("-q -o " + Path("fifo") + " " + clip + " & cat " + Path("fifo") + " >" +
                 Path("piped.zlk") + "; wait")
                .exitCode,
            0);
  EXPECT_EQ(ReadFile(Path("piped.zlk")), movie);
  EXPECT_TRUE(fs::is_fifo(Path("fifo")));

  // A device stays a device.
  ASSERT_EQ(Exec("-q -o /dev/null " + clip).exitCode, 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A link writes the file it names and stays a link; a link to a device writes the device.
  std::ofstream(Path("target.zlk")) << "old";
  fs::create_symlink("target.zlk", Path("link.zlk"));
  fs::create_symlink("/dev/null", Path("null.zlk"));
  ASSERT_EQ(Exec("-q -o " + Path("link.zlk") + " " + clip).exitCode, 0);
  ASSERT_EQ(Exec("-q -o " + Path("null.zlk") + " " + clip).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(Path("link.zlk")));
  EXPECT_EQ(ReadFile(Path("target.zlk")), movie);
  EXPECT_TRUE(fs::is_symlink(Path("null.zlk")));
  EXPECT_EQ(Partials(), 0);
}

TEST_F(ZelkencOutput, RefusesToWriteOverAnInput) {
  const std::string clip = Clip();
  const std::string before = ReadFile(clip);
  fs::create_symlink("in.y4m", Path("alias.y4m"));
  for (const std::string& out : {clip, Path("alias.y4m")}) {
    const ToolRun run = Exec("-o " + out + " " + clip);
    EXPECT_EQ(run.exitCode, 2) << out;
    EXPECT_NE(run.err.find("is the input"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadFile(clip), before);
}

// The run waits on a pipe that never ends; a signal then ends it.
TEST_F(ZelkencOutput, AnInterruptedRunRemovesItsTemporaryFiles) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    const std::string fifo = Path("input.y4m");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = Path("out.zlk"), tool = Tool("zelkenc").string();
    const pid_t pid = fork();
    if (pid == 0) {
      execl(tool.c_str(), "zelkenc", "-q", "-o", out.c_str(), fifo.c_str(), nullptr);
      _exit(127);
    }
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::string frames = ClipBytes(3);
    ASSERT_EQ(write(fd, frames.data(), frames.size()), ssize_t(frames.size()));
    for (int i = 0; i < 500 && Partials() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(Partials(), 0);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fd);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    fs::remove(fifo);
    EXPECT_EQ(Partials(), 0);
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace zelk::test

#endif  // _WIN32
