// Until the platform layer's processor identification is in this branch, the audio tests link
// against this stand-in; the platform's own definition replaces it once present.
#include "platform/nuvcpu.h"

__attribute__((weak)) uint32_t NuvCpuFeatures() {
  return NUV_CPU_MMX | NUV_CPU_SSE | NUV_CPU_SSE2;
}
