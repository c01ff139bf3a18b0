// The scalar variant's row kernels: table look-ups with quantised chroma.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"

namespace zelk {

// pixelBytes 4 (24/32-bit formats, 24-bit through the temporary row) or 2 (16-bit formats).
RowKernel ScalarRgbKernelFor(uint32_t pixelBytes, bool withAlpha);
RowKernel ScalarCubeKernel();
RowKernel ScalarYuvKernelFor(bool uyvy);

}  // namespace zelk
