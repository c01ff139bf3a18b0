// zelkinfo: validates a movie the way the library's open does and describes it.
#include <iostream>

#include "moviefile.h"
#include "movieinfo.h"
#include "options.h"
#include "report.h"

int main(int argc, char** argv) {
  zelkinfo::Options options;
  std::string error;
  if (!zelkinfo::ParseOptions(argc, argv, &options, &error)) {
    std::cerr << "zelkinfo: " << error << '\n' << zelkinfo::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << zelkinfo::kUsage;
    return 0;
  }
  zelkinfo::MovieFile file;
  zelkinfo::MovieInfo movie;
  if (const char* message = zelkinfo::ReadMovieInfo(file, options.file, &movie)) {
    std::cerr << options.file << ": " << message << '\n';
    return 1;
  }
  zelkinfo::MovieFile* frames = options.frames ? &file : nullptr;
  if (options.json) {
    zelkinfo::PrintJson(std::cout, movie, frames);
  } else {
    zelkinfo::PrintText(std::cout, movie, frames);
  }
  for (const std::string& problem : movie.problems) {
    std::cerr << options.file << ": " << problem << '\n';
  }
  return movie.problems.empty() ? 0 : 1;
}
