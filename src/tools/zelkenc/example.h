// The built-in example movie of `zelkenc --example`.
#pragma once
#include <cstdint>
#include <vector>

namespace zelkenc {

// Two seconds at 25 fps, 160 x 120, one 22050 Hz mono 16-bit track with id 0, a key frame at
// the start of every second. The container is real; the payloads are placeholders of plausible
// sizes (zero bytes, each audio part led by its decoded-size word), not compressed pictures or
// sound, until the encoders exist.
std::vector<uint8_t> BuildExampleMovie();

}  // namespace zelkenc
