// zelkenc: makes Zelk movies. For now only the built-in example.
#include <cstring>
#include <fstream>
#include <iostream>

#include "example.h"

namespace {

const char kUsage[] =
    "usage: zelkenc --example OUT.zlk\n"
    "  --example OUT.zlk  write a small example movie: 2 seconds at 25 fps, 160 x 120, one\n"
    "                     22050 Hz mono track. Its container (header, track table, frame index,\n"
    "                     packets) is complete and valid, but the video and audio payloads are\n"
    "                     placeholder bytes, not real compressed data: the encoders come later.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "--example") != 0) {
    std::cerr << kUsage;
    return 2;
  }
  const std::vector<uint8_t> movie = zelkenc::BuildExampleMovie();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
  out.close();
  if (!out) {
    std::cerr << "zelkenc: cannot write " << argv[2] << '\n';
    return 1;
  }
  std::cout << "wrote " << argv[2] << " (" << movie.size() << " bytes)\n";
  return 0;
}
