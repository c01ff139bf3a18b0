#include "tools/tool_fixture.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace zelk::test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ToolFixture::SetUp() {
  for (const std::string& tool : tools_) {
    if (!fs::exists(Tool(tool))) GTEST_SKIP() << tool << " not built";
  }
  // Random, so that builds testing at the same time do not share a folder.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = fs::temp_directory_path() / (std::string(test->test_suite_name()) + "_" +
                                      std::to_string(std::random_device()()) + "_" + test->name());
  fs::create_directories(dir_);
}

void ToolFixture::TearDown() {
  if (!dir_.empty()) fs::remove_all(dir_);
}

fs::path ToolFixture::Tool(const std::string& name) {
#ifdef _WIN32
  // Backslashes: the command interpreter takes a leading '/' for a switch.
  return (fs::path(ZELK_TOOLS_DIR) / name / (name + ".exe")).make_preferred();
#else
  return fs::path(ZELK_TOOLS_DIR) / name / name;
#endif
}

ToolRun ToolFixture::Exec(const std::string& tool, const std::string& args) const {
  const std::string out = Path("stdout"), err = Path("stderr");
  const std::string command = Tool(tool).string() + " " + args + " >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
#ifdef _WIN32
  // The command interpreter hands back the exit code itself.
  return {status & 0xFF, ReadFile(out), ReadFile(err)};
#else
  // The shell's status word: the exit code sits in its second byte.
  return {status >> 8 & 0xFF, ReadFile(out), ReadFile(err)};
#endif
}

std::string ToolFixture::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string path = Path(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

}  // namespace zelk::test
