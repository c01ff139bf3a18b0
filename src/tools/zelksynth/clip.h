// Renders the clip into its files.
#pragma once
#include <string>

#include "options.h"

namespace zelksynth {

enum class Pictures { kColour, kAlpha };

// Each returns false after printing why on stderr.
bool WritePictures(const Options& options, Pictures which, const std::string& path);
bool WriteSound(const Options& options, const std::string& path);

}  // namespace zelksynth
