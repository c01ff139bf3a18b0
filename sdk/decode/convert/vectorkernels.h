// The vector variant's row kernels, in each available form.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"

namespace zelk {

// Whether the build has the form and a processor with these features (NUV_CPU_*) runs it.
bool VectorFormAvailable(VectorForm form, uint32_t features);
// The fastest form for the features.
VectorForm BestVectorForm(uint32_t features);

// A format's row kernel and its changed-runs form.
struct VectorKernels {
  RowKernel row;
  RunsKernel runs;
};

// RGB and colour-cube kernels: pixelBytes 4 (24/32-bit formats), 2 (16-bit) or 1 (colour cube).
VectorKernels VectorRgbKernelsFor(VectorForm form, uint32_t pixelBytes, bool withAlpha);
VectorKernels VectorYuvKernelsFor(VectorForm form, bool uyvy);

}  // namespace zelk
