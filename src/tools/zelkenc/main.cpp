// zelkenc: makes Zelk movies from YUV4MPEG2 pictures and WAV sound.
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "encodejob.h"
#include "options.h"
#include "outputsafety.h"
#include "toolinfo.h"

int main(int argc, char** argv) {
  zelkenc::Options options;
  try {
    options = zelkenc::ParseOptions(argc, argv);
  } catch (const std::invalid_argument& e) {
    // Only parsing is inside this try: a wrong command line gives kExitUsage, while RunEncode
    // reports its own failures and returns 1.
    std::cerr << "zelkenc: " << e.what() << "\nTry 'zelkenc --help' for more information.\n";
    return zelktool::kExitUsage;
  }
  if (options.help) {
    std::cout << zelkenc::kUsage;
    // Flushed before the status is chosen, so that text which could not be written does not end in
    // success.
    return std::cout.flush() ? 0 : zelktool::kExitFailure;
  }
  if (options.showVersion) {
    zelktool::PrintVersion("zelkenc");
    return std::fflush(stdout) == 0 ? 0 : zelktool::kExitFailure;
  }
  // Gathers every file the encode will read. The comparison has to come before RunEncode, which
  // opens the output.
  std::vector<std::string> inputs{options.video};
  if (!options.alpha.empty()) inputs.push_back(options.alpha);
  for (const zelkenc::AudioInput& a : options.audio) inputs.push_back(a.path);
  const std::string same = zelktool::SameFileAs(options.output, inputs);
  if (!same.empty()) {
    zelktool::Report("zelkenc", options.output, "is the input " + same + "; choose another output");
    return zelktool::kExitUsage;
  }
  return zelkenc::RunEncode(options);
}
