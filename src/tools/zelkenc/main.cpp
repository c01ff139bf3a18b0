// zelkenc: makes Zelk movies from YUV4MPEG2 pictures and WAV sound.
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "encodejob.h"
#include "options.h"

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
  return zelkenc::RunEncode(options);
}
