// Making one movie from the command line's inputs.
#pragma once

#include "options.h"

namespace zelkenc {

// Encodes and writes the movie; on failure prints the reason, leaves no output file behind and
// returns 1.
int RunEncode(const Options& options);

}  // namespace zelkenc
