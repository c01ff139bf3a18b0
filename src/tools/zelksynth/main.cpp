// zelksynth: writes the synthetic example clip (pictures, optional alpha and sound) that the
// example movie is encoded from, entirely from our own code.
#include <cstdio>
#include <iostream>

#include "clip.h"
#include "options.h"
#include "sdk/encode/media/wavwriter.h"

int main(int argc, char** argv) {
  zelksynth::Options options;
  std::string error;
  if (!zelksynth::ParseOptions(argc, argv, options, error)) {
    std::cerr << "zelksynth: " << error << '\n' << zelksynth::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << zelksynth::kUsage;
    return 0;
  }
  if (!options.audio.empty() &&
      !zelk::enc::WavFits({options.sampleRate, 2, 16}, zelksynth::SoundFrames(options))) {
    std::cerr << "zelksynth: the sound of " << options.frames
              << " frames is too long for a WAV file\n";
    return 2;
  }
  const bool ok = zelksynth::WritePictures(options, zelksynth::Pictures::kColour, options.video) &&
                  (options.alpha.empty() ||
                   zelksynth::WritePictures(options, zelksynth::Pictures::kAlpha, options.alpha)) &&
                  (options.audio.empty() || zelksynth::WriteSound(options, options.audio));
  if (!ok) {
    // No half-written clip left behind.
    for (const std::string& path : {options.video, options.alpha, options.audio}) {
      if (!path.empty()) std::remove(path.c_str());
    }
    return 1;
  }
  std::cout << "wrote " << options.video << " (" << options.width << "x" << options.height << ", "
            << options.rateNum << "/" << options.rateDen << " fps, " << options.frames
            << " frames)";
  if (!options.alpha.empty()) std::cout << ", " << options.alpha << " (alpha)";
  if (!options.audio.empty()) {
    std::cout << ", " << options.audio << " (" << options.sampleRate << " Hz stereo, "
              << zelksynth::SoundFrames(options) << " samples)";
  }
  std::cout << '\n';
  return 0;
}
