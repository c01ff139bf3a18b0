// zelkinfo: validates a movie the way the library's open does and describes it.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "moviefile.h"
#include "movieinfo.h"
#include "options.h"
#include "report.h"
#include "toolinfo.h"

namespace {

constexpr char kTool[] = "zelkinfo";

// Standard output holds the report: a write that fails there is the run's failure.
int Flushed(int code) {
  // Both layers are flushed, since std::cout may pass its bytes on to stdio, where a full disk
  // shows only at fflush.
  std::cout.flush();
  if (std::cout && std::fflush(stdout) == 0) return code;
  zelktool::Report(kTool, "", "standard output: " + zelktool::SystemReason());
  return zelktool::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  zelkinfo::Options options;
  std::string error;
  // Nothing is opened until the command line has parsed and neither help nor version was asked
  // for.
  if (!zelkinfo::ParseOptions(argc, argv, &options, &error)) {
    std::cerr << kTool << ": " << error << "\nTry 'zelkinfo --help' for more information.\n";
    return zelktool::kExitUsage;
  }
  if (options.help) {
    std::cout << zelkinfo::kUsage;
    return Flushed(0);
  }
  if (options.version) {
    zelktool::PrintVersion(kTool);
    return Flushed(0);
  }
  zelkinfo::MovieFile file;
  zelkinfo::MovieInfo movie;
  if (const char* message = zelkinfo::ReadMovieInfo(file, options.file, &movie)) {
    const std::string text =
        file.reason().empty() ? message : std::string(message) + " (" + file.reason() + ")";
    zelktool::Report(kTool, options.file, text);
    // With JSON output a failure still yields an object on standard output, so a reader of it does
    // not find it empty.
    if (options.json) zelkinfo::PrintJsonError(std::cout, options.file, text);
    return Flushed(zelktool::kExitFailure);
  }
  zelkinfo::MovieFile* frames = options.frames ? &file : nullptr;
  if (options.json) {
    zelkinfo::PrintJson(std::cout, movie, frames);
  } else {
    zelkinfo::PrintText(std::cout, movie, frames);
  }
  // Must follow the printing, because the frame listing adds damaged packets to the problems. Any
  // problem also turns the exit code into a failure.
  for (const std::string& problem : movie.problems) zelktool::Report(kTool, options.file, problem);
  return Flushed(movie.problems.empty() ? 0 : zelktool::kExitFailure);
}
