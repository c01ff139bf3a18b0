// zelksynth: writes the synthetic example clip (pictures, optional alpha and sound) that the
// example movie is encoded from, entirely from our own code.
#include <cstdio>
#include <iostream>

#include "clip.h"
#include "options.h"
#include "outputsafety.h"
#include "sdk/encode/media/wavwriter.h"
#include "toolinfo.h"

// Checks the whole request first, then writes the pictures, the alpha and the sound in that order.
// A request that cannot be met exits with kExitUsage, and a failed write with kExitFailure.
int main(int argc, char** argv) {
  zelksynth::Options options;
  std::string error;
  if (!zelksynth::ParseOptions(argc, argv, options, error)) {
    std::cerr << "zelksynth: " << error << "\nTry 'zelksynth --help' for more information.\n";
    return zelktool::kExitUsage;
  }
  if (options.help) {
    std::cout << zelksynth::kUsage;
    // The flush brings out a failed write, so help text that did not get through is not reported
    // as success.
    return std::cout.flush() ? 0 : zelktool::kExitFailure;
  }
  if (options.version) {
    zelktool::PrintVersion("zelksynth");
    return std::fflush(stdout) == 0 ? 0 : zelktool::kExitFailure;
  }
  // Tested before the first output is opened, so a sound that cannot fit ends the run before any
  // rendering and without truncating a file.
  if (!options.audio.empty() &&
      !zelk::enc::WavFits({options.sampleRate, 2, 16}, zelksynth::SoundFrames(options))) {
    std::cerr << "zelksynth: the sound of " << options.frames
              << " frames is too long for a WAV file\n";
    return zelktool::kExitUsage;
  }
  // An output that was not asked for has an empty path and counts as done. The chain stops at the
  // first failure, so later outputs are not begun.
  const bool ok = zelksynth::WritePictures(options, zelksynth::Pictures::kColour, options.video) &&
                  (options.alpha.empty() ||
                   zelksynth::WritePictures(options, zelksynth::Pictures::kAlpha, options.alpha)) &&
                  (options.audio.empty() || zelksynth::WriteSound(options, options.audio));
  if (!ok) {
    // No half-written clip left behind.
    for (const std::string& path : {options.video, options.alpha, options.audio}) {
      // Goes through all three paths whichever step failed, because outputs completed earlier are
      // of no use without the rest of the clip.
      if (!path.empty()) zelktool::RemoveIfRegular(path);
    }
    return zelktool::kExitFailure;
  }
  // With the pictures on standard output, the summary goes to standard error.
  std::ostream& summary = options.video == "-" ? std::cerr : std::cout;
  summary << "wrote " << options.video << " (" << options.width << "x" << options.height << ", "
          << options.rateNum << "/" << options.rateDen << " fps, " << options.frames << " frames)";
  if (!options.alpha.empty()) summary << ", " << options.alpha << " (alpha)";
  if (!options.audio.empty()) {
    // The number of samples is per channel: WriteSound renders two values for each.
    summary << ", " << options.audio << " (" << options.sampleRate << " Hz stereo, "
            << zelksynth::SoundFrames(options) << " samples)";
  }
  summary << '\n';
  // Flushed before the test so that a write error shows in the stream's state. The run then exits
  // with a failure, although the files themselves are complete and stay.
  summary.flush();
  if (summary) return 0;
  zelktool::Report("zelksynth", "", "the summary: " + zelktool::SystemReason());
  return zelktool::kExitFailure;
}
