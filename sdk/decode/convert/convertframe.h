// Converting a decoded picture into a caller's buffer: everything of a frame conversion that
// does not depend on the movie handle. The movie's entry point wraps it.
#pragma once
#include <cstdint>

#include "sdk/decode/convert/convertstate.h"
#include "sdk/decode/video/framebuffers.h"

struct NuvLock;

namespace zelk {

struct SourceSize {
  uint32_t width, height;
};

// The part of the decoded picture that a caller's width x height of displayed pixels covers,
// clamped to the picture. Zero when nothing is to be converted.
SourceSize SourceRect(uint32_t width, uint32_t height, uint32_t displayWidth,
                      uint32_t displayHeight, uint32_t fileWidth, uint32_t fileHeight);

// What the gate tells the conversion, once the lock is held and the kernel chosen.
enum ConvertGateResult : uint32_t {
  kGateConvert = 0,      // go on
  kGateConvertLate = 1,  // go on; the frame is late, the call returns 1
  kGateSkip = 2,         // write nothing, the call returns 1
};

// Hook for the movie: its late test and its choice of change map run here, under the lock.
// *changeMap may be replaced (null converts every pixel).
struct ConvertGate {
  ConvertGateResult (*decide)(void* context, uint32_t flags, const uint8_t** changeMap);
  void* context;
};

struct ConvertFrameInput {
  const PlaneSet* planes;  // the picture to convert
  bool hasAlpha;           // the frame buffers carry an alpha plane
  SourceSize source;       // from SourceRect
  uint8_t* dest;           // lowest address of the caller's buffer when destPitch < 0
  int32_t destPitch;
  uint32_t destHeight;
  uint32_t flags;            // caller's flags with the movie's ConvertMovieFlagsMask bits
  const uint8_t* changeMap;  // blocks to convert, or null for all
  uint32_t blockStride;
  uint32_t features;  // processor feature word (bit 31 set once known)
};

// The conversion proper for a caller that already serialises conversions on s. Returns 1 when
// the gate found the frame late, else 0.
int32_t ConvertPicture(ConvertState& s, const ConvertFrameInput& in, const ConvertGate* gate);

// The same under the "Zelk global blit mutex" (blitLock) with the process-wide kernel state, in
// the fastest vector form that in.features allow.
int32_t ConvertPictureLocked(NuvLock* blitLock, const ConvertFrameInput& in,
                             const ConvertGate* gate);

// The state that all conversions of the process share.
ConvertState& ProcessConvertState();

// The platform's feature word for ConvertFrameInput, bit 31 marking it as known.
uint32_t ConvertCpuFeatures();

}  // namespace zelk
