// The tools run as programs: each test gets a fresh folder of its own, removed after it, and is
// skipped when a tool it runs is not built.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelk::test {

// What a tool run left: its exit code and what it wrote to stdout and stderr.
struct ToolRun {
  int exitCode;
  std::string out, err;
};

std::string ReadFile(const std::filesystem::path& path);

class ToolFixture : public ::testing::Test {
 protected:
  // The tools the suite runs; the first is the one Exec(args) runs.
  explicit ToolFixture(std::initializer_list<const char*> tools)
      : tools_(tools.begin(), tools.end()) {}

  void SetUp() override;
  void TearDown() override;

  static std::filesystem::path Tool(const std::string& name);
  // Runs the tool with stdout and stderr sent to files of those names in the folder.
  ToolRun Exec(const std::string& tool, const std::string& args) const;
  ToolRun Exec(const std::string& args) const { return Exec(tools_.front(), args); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes the bytes to a file in the folder; returns its path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

  std::filesystem::path dir_;

 private:
  std::vector<std::string> tools_;
};

}  // namespace zelk::test
