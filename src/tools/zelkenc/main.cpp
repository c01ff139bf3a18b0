// zelkenc: makes Zelk movies from YUV4MPEG2 pictures and WAV sound.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "encodejob.h"
#include "example.h"
#include "options.h"

namespace {

// The small placeholder movie that the example script used before real encoding.
int WriteExample(const std::string& path) {
  const std::vector<uint8_t> movie = zelkenc::BuildExampleMovie();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  out.close();
  if (!out) {
    std::cerr << "zelkenc: " << path << ": cannot write the file\n";
    return 1;
  }
  std::cout << "wrote " << path << " (" << movie.size() << " bytes)\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zelkenc::Options options;
  try {
    options = zelkenc::ParseOptions(argc, argv);
  } catch (const std::invalid_argument& e) {
    std::cerr << "zelkenc: " << e.what() << '\n' << zelkenc::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << zelkenc::kUsage;
    return 0;
  }
  if (!options.example.empty()) return WriteExample(options.example);
  return zelkenc::RunEncode(options);
}
