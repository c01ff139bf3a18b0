/*
 * Renders pictures frame by frame into Y4M and sound block by block into WAV. Both functions open
 * a stream, hand data to a writer while the stream is good, and leave through Finished, which
 * judges success by the stream's final state and prints the reason for a failure. Colour, alpha
 * and sound are separate runs that share only the Options.
 */
#include "clip.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "colour.h"
#include "scene.h"
#include "sdk/encode/media/wavwriter.h"
#include "sdk/encode/media/y4mwriter.h"
#include "sound.h"
#include "toolinfo.h"

namespace zelksynth {
namespace {

bool Finished(std::ostream& out, const std::string& path) {
  out.flush();
  // Closing writes out what is still buffered and can fail, which marks the stream, so it has to
  // come before the test below. For standard output the cast gives null and nothing is closed.
  if (auto* file = dynamic_cast<std::ofstream*>(&out)) file->close();
  // Standard output's own buffer keeps a failed write to itself until it is flushed.
  if (&out == &std::cout && (std::fflush(stdout) != 0 || std::ferror(stdout)))
    out.setstate(std::ios::badbit);
  if (out) return true;
  zelktool::Report("zelksynth", path == "-" ? "standard output" : path, zelktool::SystemReason());
  return false;
}

}  // namespace

bool WritePictures(const Options& options, Pictures which, const std::string& path) {
  std::ofstream file;
  if (path != "-") file.open(path, std::ios::binary | std::ios::trunc);
  std::ostream& out = path == "-" ? std::cout : file;
  if (!out) return Finished(out, path);
  zelk::enc::Y4mWriter writer(out,
                              {options.width, options.height, options.rateNum, options.rateDen});
  // One canvas and one picture for the whole clip.
  Canvas canvas(options.width, options.height);
  zelk::enc::Picture420 picture(options.width, options.height);
  // The frame rate rounded to whole frames per second: 30000/1001 gives 30500 / 1001 = 30. The
  // minimum of 1 covers slow rates such as 1/3, which would round to 0.
  const uint32_t perSecond =
      std::max<uint32_t>(1, (options.rateNum + options.rateDen / 2) / options.rateDen);
  for (uint32_t frame = 0; frame < options.frames && out; ++frame) {
    const SceneTime time{frame, options.frames, perSecond};
    if (which == Pictures::kColour) {
      DrawScene(time, canvas);
      ToYuv420(canvas, picture);
    } else {
      DrawAlphaScene(time, canvas);
      ToAlphaPicture(canvas, picture);
    }
    writer.WriteFrame(picture);
  }
  return Finished(out, path);
}

bool WriteSound(const Options& options, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return Finished(out, path);
  const uint64_t total = SoundFrames(options);
  zelk::enc::WavWriter writer(out, {options.sampleRate, 2, 16}, total);
  const SoundSynth synth(options.sampleRate);
  std::array<int16_t, 2 * 1024> block;
  // Counts in stereo frames, two samples each, so the block holds 1024 of them. The last block may
  // be shorter: a total of 2500 is written as 1024, 1024 and 452.
  for (uint64_t done = 0; done < total && out; done += block.size() / 2) {
    const size_t frames = size_t(std::min<uint64_t>(block.size() / 2, total - done));
    const std::span<int16_t> samples(block.data(), 2 * frames);
    synth.Render(done, samples);
    writer.Write(samples);
  }
  // A failed finish is recorded in the stream's state, since that is all Finished looks at.
  if (!writer.Finish()) out.setstate(std::ios::failbit);
  return Finished(out, path);
}

}  // namespace zelksynth
