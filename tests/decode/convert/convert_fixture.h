// Small decoded pictures and a one-call conversion for the conversion tests.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "platform/nuvcpu.h"
#include "sdk/decode/convert/convertframe.h"
#include "sdk/decode/convert/formatsetup.h"
#include "sdk/decode/convert/vectorkernels.h"

namespace zelk::testing {

// Planes with the decoder's rounding: luma rows padded to 8, chroma pitch to 16.
struct Picture {
  uint32_t width, height;
  uint32_t lumaPitch, chromaPitch, chromaRows;
  // Members are initialised in the order of declaration: the pitches and chromaRows must stay
  // above the planes sized from them, luma above alpha, and chromaV above chromaU.
  std::vector<uint8_t> luma, chromaV, chromaU, alpha;

  // For 37 x 9 the luma pitch is 40 with 16 rows. The chroma width 19 is padded to 24 and then to
  // a pitch of 32, with 5 rows padded to 8.
  Picture(uint32_t w, uint32_t h, bool withAlpha = false)
      : width(w),
        height(h),
        lumaPitch((w + 7) & ~7u),
        chromaPitch((((((w + 1) >> 1) + 7) & ~7u) + 15) & ~15u),
        chromaRows((((h + 1) >> 1) + 7) & ~7u),
        luma(size_t(lumaPitch) * ((h + 7) & ~7u)),
        chromaV(size_t(chromaPitch) * chromaRows),
        chromaU(chromaV.size()),
        alpha(withAlpha ? luma.size() : 0) {}

  // The padding is filled too. Alpha comes last, so a seed gives the same luma and chroma with or
  // without an alpha plane.
  void Randomise(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto* plane : {&luma, &chromaV, &chromaU, &alpha}) {
      for (auto& b : *plane) b = uint8_t(rng());
    }
  }
  void Fill(uint8_t y, uint8_t u, uint8_t v, uint8_t a = 0) {
    std::fill(luma.begin(), luma.end(), y);
    std::fill(chromaU.begin(), chromaU.end(), u);
    std::fill(chromaV.begin(), chromaV.end(), v);
    std::fill(alpha.begin(), alpha.end(), a);
  }
  uint8_t& Y(uint32_t x, uint32_t y) { return luma[size_t(y) * lumaPitch + x]; }
  // Each chroma byte serves a 2 x 2 block: U(4, 6) and U(5, 7) are the same byte, so setting one
  // pixel's chroma changes its neighbours.
  uint8_t& U(uint32_t x, uint32_t y) { return chromaU[size_t(y / 2) * chromaPitch + x / 2]; }
  uint8_t& V(uint32_t x, uint32_t y) { return chromaV[size_t(y / 2) * chromaPitch + x / 2]; }
  // Valid only for a picture made with withAlpha; otherwise the plane is empty.
  uint8_t& A(uint32_t x, uint32_t y) { return alpha[size_t(y) * lumaPitch + x]; }

  // The set points into this picture's vectors, so the picture must outlive it. V goes in as the
  // first chroma plane and U as the second.
  PlaneSet Planes() {
    PlaneSet s{};
    s.planes[kPlaneLuma] = {1, luma.data(), lumaPitch};
    s.planes[kPlaneChroma1] = {1, chromaV.data(), chromaPitch};
    s.planes[kPlaneChroma2] = {1, chromaU.data(), chromaPitch};
    if (!alpha.empty()) s.planes[kPlaneAlpha] = {1, alpha.data(), lumaPitch};
    return s;
  }
};

inline constexpr uint32_t kWithMmx = kFeaturesKnown | kFeatureMmx;
inline constexpr uint32_t kNoMmx = kFeaturesKnown;

// Takes the bare format number, below 16. Mode bits must be left out, or the index runs past the
// table.
inline uint32_t BytesPerPixel(uint32_t format) {
  static constexpr uint8_t kBytes[16] = {1, 3, 3, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2, 1};
  return kBytes[format];
}

inline ConvertState FreshState(VectorForm form = VectorForm::kPortable) {
  ConvertState s{};
  s.vectorForm = form;
  return s;
}

struct Target {
  std::vector<uint8_t> bytes;
  int32_t pitch;
  uint32_t lines;
};

// A destination big enough for the picture in any scaling mode, with YV12 chroma planes, filled
// with a marker so that untouched bytes show.
inline Target MakeTarget(uint32_t width, uint32_t height, uint32_t format, uint8_t marker = 0xEE) {
  Target t;
  // The extra 6 bytes keep rows off round addresses: 16 pixels of Xrgb32 give 2 * 16 * 4 + 6 =
  // 134.
  t.pitch = int32_t(2 * width * BytesPerPixel(format) + 6);
  t.lines = 2 * height;
  t.bytes.assign(size_t(t.pitch) * t.lines * 2, marker);
  return t;
}

// Tests fill this with designated initialisers, which must follow the order of the fields.
struct Request {
  uint32_t flags = 0;  // format and mode bits
  uint32_t features = kWithMmx;
  const uint8_t* map = nullptr;
  uint32_t blockStride = 0;
  bool negativePitch = false;
};

inline int32_t Convert(ConvertState& s, Picture& pic, Target& t, const Request& r,
                       const ConvertGate* gate = nullptr) {
  const PlaneSet planes = pic.Planes();
  ConvertFrameInput in{};
  in.planes = &planes;
  in.hasAlpha = !pic.alpha.empty();
  in.source = {pic.width, pic.height};
  in.dest = t.bytes.data();
  // Only the sign of the pitch changes; dest stays at the start of the buffer either way.
  in.destPitch = r.negativePitch ? -t.pitch : t.pitch;
  // This is the height of the whole target, twice that of the picture.
  in.destHeight = t.lines;
  in.flags = r.flags;
  in.changeMap = r.map;
  in.blockStride = r.blockStride;
  in.features = r.features;
  return ConvertPicture(s, in, gate);
}

// Every vector form this processor runs, the portable one first.
inline std::vector<VectorForm> AvailableForms() {
  std::vector<VectorForm> forms;
  for (VectorForm f :
       {VectorForm::kPortable, VectorForm::kSse2, VectorForm::kAvx2, VectorForm::kAvx512}) {
    if (VectorFormAvailable(f, NuvCpuFeatures())) forms.push_back(f);
  }
  return forms;
}

// Combine the result with a format by OR to form Request::flags.
inline uint32_t Mode(uint32_t mode) {
  return mode << ConvertScaleShift;
}

// Pixel x of destination line `line`, read little-endian with the format's size.
inline uint32_t PixelAt(const Target& t, uint32_t format, uint32_t line, uint32_t x) {
  const uint32_t n = BytesPerPixel(format);
  const uint8_t* p = t.bytes.data() + size_t(line) * t.pitch + size_t(x) * n;
  uint32_t v = 0;
  // The bytes 33 22 11 of a 3-byte pixel read as 0x112233. Lines count from the start of the
  // buffer, also after a conversion with negative pitch.
  for (uint32_t i = 0; i < n; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

}  // namespace zelk::testing
