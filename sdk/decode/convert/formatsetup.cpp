/*
 * Turns the conversion flags and the alpha choice into kernels, emitters, channel layout and
 * dither words in one ConvertState. SelectKernel walks an ordered table and lets the first row
 * that fits processor, format and alpha install its variant; ApplyScalingMode then wraps what was
 * installed, so it has to run second. Vector and scalar RGB variants share the layout and dither
 * fields but reduce from different channel widths, so a move between them shows up as a changed
 * layout.
 */
#include "sdk/decode/convert/formatsetup.h"

#include <cstring>
#include <initializer_list>

#include "sdk/decode/convert/emitters.h"
#include "sdk/decode/convert/scalarkernels.h"
#include "sdk/decode/convert/scalartables.h"
#include "sdk/decode/convert/vectorkernels.h"
#include "sdk/decode/convert/vectorlanes.h"
#include "sdk/decode/convert/yv12copy.h"

namespace zelk {
namespace {

struct Shape {
  uint8_t bytes;
  uint8_t redPos, redBits, greenPos, greenBits, bluePos, blueBits, alphaPos, alphaBits;
};

// Formats 0 to 12: bytes per pixel and channel positions and widths.
constexpr Shape kShapes[13] = {
    {1, 0, 3, 3, 3, 6, 2, 0, 0},   {3, 16, 8, 8, 8, 0, 8, 0, 0}, {3, 0, 8, 8, 8, 16, 8, 0, 0},
    {4, 16, 8, 8, 8, 0, 8, 0, 0},  {4, 0, 8, 8, 8, 16, 8, 0, 0}, {4, 16, 8, 8, 8, 0, 8, 24, 8},
    {4, 0, 8, 8, 8, 16, 8, 24, 8}, {2, 8, 4, 4, 4, 0, 4, 12, 4}, {2, 10, 5, 5, 5, 0, 5, 15, 1},
    {2, 10, 5, 5, 5, 0, 5, 0, 0},  {2, 11, 5, 5, 6, 0, 5, 0, 0}, {2, 10, 6, 5, 5, 0, 5, 0, 0},
    {2, 10, 6, 4, 6, 0, 4, 0, 0},
};

// Vector channels carry 12 bits, scalar ones 8; alpha is 8-bit input in both.
ChannelLayout LayoutOf(uint32_t format, uint32_t channelBits) {
  const Shape& f = kShapes[format];
  ChannelLayout l{};
  l.alphaPos = f.alphaPos;
  l.redPos = f.redPos;
  l.greenPos = f.greenPos;
  l.bluePos = f.bluePos;
  l.alphaShift = 8u - f.alphaBits;
  l.redShift = channelBits - f.redBits;
  l.greenShift = channelBits - f.greenBits;
  l.blueShift = channelBits - f.blueBits;
  // Reduction and placement in one left shift: 4-bit alpha at bit 12 gives 12 - 4 = 8, so 0xAB
  // becomes 0xAB00 and the mask keeps 0xA000. Without alpha bits the result is negative and must
  // not be used as a shift.
  l.alphaPlace = int32_t(l.alphaPos) - int32_t(l.alphaShift);
  // Two copies 16 bits apart, 0xF000F000 for 4-bit alpha at bit 12. The inner AND removes bits
  // that slide from the upper copy into the gap, and leaves 0 when the format has no alpha.
  l.alphaMask = ((0xFF00FFu >> l.alphaShift) & 0xFF00FFu) << l.alphaPos;
  return l;
}

// The 2x2 ordered pattern: even rows (0, s/2), odd rows (s/4, 3s/4), even column first.
void StoreDither(DitherBias& d, int channel, uint16_t base, uint32_t s) {
  // For s = 128 the rows are 0, 64 and 32, 96: even steps below the amount the later shift drops.
  // With s = 0 the words hold the base alone.
  const uint16_t even[2] = {0, uint16_t(s / 2)}, odd[2] = {uint16_t(s / 4), uint16_t(3 * s / 4)};
  for (int lane = 0; lane < 4; ++lane) {
    d.words[channel][0][lane] = uint16_t(base + even[lane & 1]);
    d.words[channel][1][lane] = uint16_t(base + odd[lane & 1]);
  }
}

void SetSizes(KernelState& k, uint32_t bytes, uint32_t tempShift, RowKernel base,
              RowEmitter emitter, RowEmitter widener, RunsKernel runs = nullptr) {
  k.runsKernel = runs;
  k.bytesPerPixel = bytes;
  // The base-2 logarithm of the kernel's own pixel size, which for 24-bit formats is 4 bytes and
  // not the 3 of bytesPerPixel.
  k.tempRowShift = tempShift;
  k.useTempRow = bytes == 3 ? 1 : 0;
  k.baseKernel = base;
  k.emitter = emitter;
  k.widener = widener;
}

// Emitter and widener of the RGB and colour-cube formats by bytes per pixel.
void SetRgbSizes(KernelState& k, uint32_t bytes, RowKernel base, RunsKernel runs = nullptr) {
  switch (bytes) {
    case 1:
      return SetSizes(k, 1, 0, base, EmitCopy, Widen8, runs);
    case 2:
      return SetSizes(k, 2, 1, base, EmitCopy, Widen16, runs);
    case 3:
      // The kernel writes 4-byte pixels that still need packing, so the runs form, which skips the
      // temporary row, is dropped.
      return SetSizes(k, 3, 2, base, EmitPack24, EmitPack24Twice);
    default:
      return SetSizes(k, 4, 2, base, EmitCopy, Widen32, runs);
  }
}

void InstallVectorRgb(ConvertState& s, uint32_t format, bool withAlpha) {
  const uint32_t bytes = kShapes[format].bytes;
  SetChannelLayout(s.layout, LayoutOf(format, 12));
  const uint32_t pixelBytes = bytes == 3 ? 4 : bytes;
  const VectorKernels kernels = VectorRgbKernelsFor(s.vectorForm, pixelBytes, withAlpha);
  SetRgbSizes(s.kernel, bytes, kernels.row, kernels.runs);
  const uint32_t shifts[3] = {s.layout.redShift, s.layout.greenShift, s.layout.blueShift};
  for (int c = 0; c < 3; ++c) {
    // 24/32-bit formats keep the plain bias; narrower ones dither by their reduction step.
    StoreDither(s.dither, c, lanes::kBias[c], bytes <= 2 ? 1u << shifts[c] : 0);
  }
}

void InstallVectorYuv(ConvertState& s, uint32_t format, bool) {
  const bool uyvy = format == UYVY;
  const VectorKernels kernels = VectorYuvKernelsFor(s.vectorForm, uyvy);
  SetSizes(s.kernel, 2, 1, kernels.row, EmitCopy, uyvy ? WidenUyvy : WidenYuy2, kernels.runs);
}

void EnsureMaps(ScalarTables& t) {
  if (!t.mapsBuilt) BuildScalarMaps(t);
}

void InstallScalarRgb(ConvertState& s, uint32_t format, bool withAlpha) {
  const uint32_t bytes = kShapes[format].bytes;
  // Formats that differ only in bytes per pixel have equal layouts, so a change from 24-bit to
  // 32-bit in the same channel order swaps the kernel and keeps the tables.
  const bool changed = SetChannelLayout(s.layout, LayoutOf(format, 8));
  SetRgbSizes(s.kernel, bytes, ScalarRgbKernelFor(bytes == 2 ? 2 : 4, withAlpha));
  EnsureMaps(s.tables);
  // The offsets are rebuilt only with the tables, so an unchanged layout keeps the dither
  // parity that the last conversion left.
  if (changed) {
    BuildClampTable(s.tables, s.layout);
    // One offset serves all three channels, sized by the coarsest reduction: 5-6-5 has a largest
    // shift of 3, so s = 8 and the offsets are 0, 4, 2, 6. BuildClampTable must come first because
    // it sets maxShift.
    StoreDither(s.dither, kRed, 0, 1u << s.tables.maxShift);
  }
}

void InstallScalarYuv(ConvertState& s, uint32_t format, bool) {
  const bool uyvy = format == UYVY;
  SetSizes(s.kernel, 2, 1, ScalarYuvKernelFor(uyvy), EmitCopy, uyvy ? WidenUyvy : WidenYuy2);
}

void InstallPlanar(ConvertState& s, uint32_t, bool) {
  // The planar branch of ApplyScalingMode returns before it reads emitter or widener, so both may
  // be null.
  SetSizes(s.kernel, 1, 0, Yv12Copy, nullptr, nullptr);
}

void InstallScalarCube(ConvertState& s, uint32_t format, bool) {
  const bool changed = SetChannelLayout(s.layout, LayoutOf(format, 8));
  SetRgbSizes(s.kernel, 1, ScalarCubeKernel());
  EnsureMaps(s.tables);
  if (changed) BuildCubeTables(s.tables, s.layout);
  const uint32_t shifts[3] = {s.layout.redShift, s.layout.greenShift, s.layout.blueShift};
  // Here each channel has its own step, 32 for 3-bit red and green and 64 for 2-bit blue.
  for (int c = 0; c < 3; ++c) StoreDither(s.dither, c, 0, 1u << shifts[c]);
}

constexpr uint32_t Formats(std::initializer_list<uint32_t> codes) {
  uint32_t m = 0;
  for (uint32_t c : codes) m |= 1u << c;
  return m;
}
constexpr uint32_t kRgb32 = Formats({Rgb24, Bgr24, Xrgb32, Xbgr32, Argb32, Abgr32});
constexpr uint32_t kRgb16 = Formats({Argb4444, Argb1555, Xrgb1555, Rgb565, Rgb655, Rgb664});
constexpr uint32_t kAlpha32 = Formats({Argb32, Abgr32});
constexpr uint32_t kAlpha16 = Formats({Argb4444, Argb1555});
constexpr uint32_t kPacked = Formats({YUY2, UYVY});

// Order decides. Vector rows precede scalar ones, and an alpha row precedes the plain row that
// also lists its formats; swapped, the plain row would win and the alpha plane would be ignored.
// An alpha format without an alpha plane falls through to the plain row.
constexpr FormatSetup kFormatSetups[] = {
    {kFeatureMmx, kAlpha32, true, InstallVectorRgb},
    {kFeatureMmx, kRgb32, false, InstallVectorRgb},
    {kFeatureMmx, kAlpha16, true, InstallVectorRgb},
    {kFeatureMmx, kRgb16, false, InstallVectorRgb},
    {kFeatureMmx, kPacked, false, InstallVectorYuv},
    {kFeatureMmx, Formats({Pal332}), false, InstallVectorRgb},
    {0, kAlpha32, true, InstallScalarRgb},
    {0, kRgb32, false, InstallScalarRgb},
    {0, kAlpha16, true, InstallScalarRgb},
    {0, kRgb16, false, InstallScalarRgb},
    {0, kPacked, false, InstallScalarYuv},
    {0, Formats({YV12}), false, InstallPlanar},
    {0, Formats({Pal332}), false, InstallScalarCube},
};

void ApplyScalingMode(KernelState& k, uint32_t mode, bool planar) {
  k.rowKernel = k.baseKernel;
  k.destBytesPerSource = k.bytesPerPixel;
  if (planar) {
    // YV12 writes straight into its three planes and never uses the temporary row.
    if (ScaleDoublesWidth(mode)) {
      // Both pointers change, so that baseKernel is still the doubling copy if ConvertTwice takes
      // over rowKernel below.
      k.baseKernel = k.rowKernel = Yv12CopyDoubled;
      k.destBytesPerSource = 2;
    }
    if (ScaleRepeatsLines(mode)) k.rowKernel = ConvertTwice;
    return;
  }
  if (ScaleDoublesWidth(mode)) {
    k.destBytesPerSource = 2 * k.bytesPerPixel;
    k.emitter = k.widener;
    k.useTempRow = 1;
  }
  if (mode == 4) {
    // EmitTwice occupies emitter, so the widener is kept in savedEmitter.
    k.savedEmitter = k.widener;
    k.emitter = EmitTwice;
  } else if (mode == 1) {
    if (k.useTempRow) {
      k.savedEmitter = k.emitter;
      k.emitter = EmitTwice;
    } else {
      // With no temporary row the kernel is wrapped instead of the emitter, and baseKernel keeps
      // the unwrapped one.
      k.rowKernel = ConvertTwice;
    }
  }
  // The runs form writes one line straight from the samples.
  if (k.useTempRow || k.rowKernel != k.baseKernel) k.runsKernel = nullptr;
}

}  // namespace

bool SetChannelLayout(ChannelLayout& current, const ChannelLayout& wanted) {
  if (std::memcmp(&current, &wanted, sizeof(ChannelLayout)) == 0) return false;
  current = wanted;
  return true;
}

void SelectKernel(ConvertState& s, uint32_t flags, bool hasAlpha) {
  const uint32_t format = flags & ConvertFormatMask;
  for (const FormatSetup& setup : kFormatSetups) {
    if ((s.features & setup.needs) != setup.needs) continue;
    if (!(setup.formats & (1u << format)) || (setup.needsAlpha && !hasAlpha)) continue;
    // Passes the row's needsAlpha, not hasAlpha: a frame with alpha going to a format without it
    // gets the plain kernel.
    setup.install(s, format, setup.needsAlpha);
    ApplyScalingMode(s.kernel, ScalingModeOf(flags), format == YV12);
    return;
  }
  s.kernel.rowKernel = nullptr;
}

}  // namespace zelk
