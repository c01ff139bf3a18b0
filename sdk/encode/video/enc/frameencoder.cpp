/*
 * Turns pictures into packets by padding each plane to multiples of 8, coding it against the
 * reconstruction of the frame before, and running the decoder over the result to check it and find
 * the length it needs. Encode drives this: it loads the planes, codes them all, appends them to
 * the packet and then measures the errors. A plane's recon and previous buffers swap as its coding
 * starts, so one frame's reconstruction becomes the next one's reference, and Rewind undoes that
 * swap. IsSceneCut compares with the source last loaded, so it has to run before Encode gets the
 * same picture.
 */
#include "sdk/encode/video/enc/frameencoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sdk/decode/video/plane.h"
#include "sdk/encode/video/blockwriter.h"

namespace zelk::enc {

namespace {

uint32_t RoundUp8(uint32_t v) {
  // Multiples of 8 stay as they are: 120 gives 127 & ~7 = 120, while 121 gives 128.
  return (v + 7) & ~7u;
}

PlaneSettings ForPreset(const FrameSettings& f) {
  PlaneSettings s;
  s.lambda = f.lambda;
  s.quantMin = f.quantMin;
  s.quantMax = f.quantMax;
  switch (f.preset) {
    case Preset::kFast:
      s.search = MotionSearch::kPattern;
      s.runOrders = 2;
      s.scaledAll = false;
      // A block type is tried only while the best cost exceeds lambda * (its least bits + this
      // margin). At lambda 16, an intra block (17 bits) needs a cost above 656 here, but only
      // above 368 with the medium margin of 6.
      s.marginBits = 24;
      break;
    case Preset::kMedium:
      s.search = MotionSearch::kPattern;
      s.runOrders = 6;
      s.marginBits = 6;
      break;
    case Preset::kSlow:
      s.search = MotionSearch::kExhaustive;
      s.runOrders = 16;
      s.passes = 2;
      s.predictorCandidates = true;
      break;
  }
  return s;
}

void PutWord(std::vector<uint8_t>& out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

}  // namespace

FrameEncoder::FrameEncoder(const VideoFormat& format) : format_(format) {
  const uint32_t lw = RoundUp8(format.width), lh = RoundUp8(format.height);
  // Halved first, then rounded, so a chroma plane can be wider than half the luma plane: width 136
  // gives luma 136 but chroma 68, rounded up to 72.
  const uint32_t cw = RoundUp8((format.width + 1) >> 1), ch = RoundUp8((format.height + 1) >> 1);
  for (PlaneIndex i : {kPlaneLuma, kPlaneChroma1, kPlaneChroma2, kPlaneAlpha}) {
    Plane& p = planes_[i];
    const bool chroma = i == kPlaneChroma1 || i == kPlaneChroma2;
    // A plane the format lacks keeps width 0, which SkipFrameBytes and the error measurement test
    // for.
    if ((chroma && format.grey) || (i == kPlaneAlpha && !format.alpha)) continue;
    p.width = chroma ? cw : lw;
    p.height = chroma ? ch : lh;
    p.source.assign(size_t{p.width} * p.height, 0);
    p.recon.assign(p.source.size(), 0);
    p.previous.assign(p.source.size(), 0);
  }
  const uint32_t widest = std::max(format.displayedWidth, lw);
  bundleSizes_ = ComputeBundleSizes((widest + 15) & ~15u);
  for (uint32_t i = 0; i < kBundleCount; ++i) {
    // Words rather than bytes, for 8-byte alignment; the division rounds down, so the two extra
    // words leave at least 9 spare bytes. Growing the vector moves only the owning pointers, so
    // the addresses in bundleBuffers_ stay valid.
    bundleStorage_.emplace_back(new uint64_t[bundleSizes_.bytes[i] / 8 + 2]());
    bundleBuffers_[i] = reinterpret_cast<uint8_t*>(bundleStorage_.back().get());
  }
  decoded_.resize(size_t{lw} * lh);
}

uint64_t FrameEncoder::SkipFrameBytes() const {
  // The same length words that Encode asks AppendPlane for: one before alpha, and one before luma
  // in version i.
  uint64_t bytes = (format_.alpha ? 4 : 0) + (format_.version == 'i' ? 4 : 0);
  for (const Plane& p : planes_) {
    if (p.width == 0) continue;
    PlaneWriter w(p.width, format_.version != 'i');
    for (uint32_t y = 0; y < p.height; y += 8) {
      w.NextRow();
      for (uint32_t x = 0; x < p.width; x += 8) WriteSkip(w);
    }
    // A little over the bits: the reader may stop a word further on.
    bytes += w.Finish().Bytes().size() + 4;
  }
  return bytes;
}

void FrameEncoder::Rewind() {
  // Puts the reference back into recon, where the swap in EncodePlane expects it. Only one frame
  // can be taken back, as a second call in a row would swap the buffers the wrong way round. The
  // loaded source is left alone.
  for (Plane& p : planes_) std::swap(p.previous, p.recon);
  hasPrevious_ = hadPrevious_;
}

void FrameEncoder::LoadSource(Plane& p, const uint8_t* pixels, uint32_t pitch, uint32_t w,
                              uint32_t h) {
  for (uint32_t y = 0; y < p.height; ++y) {
    // Rows below the picture repeat its last one: with h = 61 and a plane height of 64, rows 61 to
    // 63 copy row 60. Both w and h must be at least 1.
    const uint8_t* row = pixels + size_t{std::min(y, h - 1)} * pitch;
    uint8_t* dst = p.source.data() + size_t{y} * p.width;
    std::memcpy(dst, row, w);
    std::fill(dst + w, dst + p.width, row[w - 1]);
  }
}

bool FrameEncoder::IsSceneCut(const SourcePicture& picture) const {
  if (!hasPrevious_) return true;
  const Plane& luma = planes_[kPlaneLuma];
  // Every fourth pixel of every fourth row is sampled, so a 64x64 picture gives 256 samples and
  // counts as a cut once the differences add up to more than 7168.
  uint64_t diff = 0, samples = 0;
  for (uint32_t y = 0; y < format_.height; y += 4)
    for (uint32_t x = 0; x < format_.width; x += 4, ++samples)
      diff += uint32_t(std::abs(int(picture.y[size_t{y} * picture.yPitch + x]) -
                                int(luma.source[size_t{y} * luma.width + x])));
  // A mean change of this size leaves little for motion and skip blocks to take.
  return diff > 28 * samples;
}

void FrameEncoder::EncodePlane(Plane& p, bool key, const PlaneSettings& s) {
  PlaneEncoder& encoder = encoders_[static_cast<size_t>(&p - planes_.data())];
  // Key frames swap too, though they are coded without a reference, so that Rewind works the same
  // after either kind.
  std::swap(p.previous, p.recon);
  const PlaneView source{p.source.data(), p.width, p.height, p.width};
  const PlaneView previous{p.previous.data(), p.width, p.height, p.width};
  encoder.Encode(source, key ? nullptr : &previous, p.recon.data(), s, format_.version != 'i',
                 p.bits, nullptr, workers_.get());
}

size_t FrameEncoder::DecodedLength(Plane& p, const std::vector<uint8_t>& bytes) {
  // No end bound: the plane's own bits decide how far the reader goes.
  const PlaneData data{bytes.data(), bytes.size(), 0, SIZE_MAX / 2};
  uint8_t scratchMark = 0;
  const ChangeMarks marks{&scratchMark, 0, 0};
  for (uint32_t i = 0; i < kBundleCount; ++i)
    std::memset(bundleBuffers_[i], 0, bundleSizes_.bytes[i]);
  uint32_t unchanged = 0;
  const size_t end =
      ZelkDecodePlane(data, p.previous.data(), decoded_.data(), p.width, p.height, p.width, marks,
                      bundleBuffers_, format_.version != 'i' ? kDecodeOldLayout : 0, &unchanged);
  // Never set back to true, so one mismatch marks the encoder for good. decoded_ has the luma
  // size, hence the comparison over this plane's size only.
  if (std::memcmp(decoded_.data(), p.recon.data(), p.recon.size()) != 0) matches_ = false;
  return std::max(end, bytes.size());
}

void FrameEncoder::AppendPlane(Plane& p, bool lengthWord) {
  std::vector<uint8_t> bytes = p.bits.Bytes();
  // Padded to where the decoder's reader stops, so that the next plane (which in some layouts
  // starts there) and the end of the packet are where the decoder looks for them.
  bytes.resize(DecodedLength(p, bytes), 0);
  // The length counts its own four bytes: 100 bytes of plane data are announced as 104.
  if (lengthWord) PutWord(packet_, static_cast<uint32_t>(bytes.size() + 4));
  packet_.insert(packet_.end(), bytes.begin(), bytes.end());
}

void FrameEncoder::EncodePlanes(const std::vector<PlaneIndex>& order, bool key,
                                const PlaneSettings& s, uint32_t threads) {
  // The pool is kept from frame to frame and rebuilt only when the thread count changes.
  if (threads <= 1)
    workers_.reset();
  else if (!workers_ || workers_->size() != threads)
    workers_ = std::make_unique<WorkerPool>(threads);
  for (const PlaneIndex i : order) EncodePlane(planes_[i], key, s);
}

const std::vector<uint8_t>& FrameEncoder::Encode(const SourcePicture& picture, bool key,
                                                 const FrameSettings& settings) {
  // Without a reference the frame must be a key frame, also after Rewind has taken back the very
  // first one.
  key = key || !hasPrevious_;
  const PlaneSettings s = ForPreset(settings);
  const uint32_t w = format_.width, h = format_.height;
  const uint32_t cw = (w + 1) >> 1, ch = (h + 1) >> 1;
  // Versions f and g store the blue difference first.
  const bool blueFirst = format_.version == 'f' || format_.version == 'g';
  packet_.clear();
  // The planes in packet order: alpha (with its length word), luma, the two chroma planes.
  std::vector<PlaneIndex> order;
  if (format_.alpha) {
    LoadSource(planes_[kPlaneAlpha], picture.a, picture.aPitch, w, h);
    order.push_back(kPlaneAlpha);
  }
  LoadSource(planes_[kPlaneLuma], picture.y, picture.yPitch, w, h);
  order.push_back(kPlaneLuma);
  if (!format_.grey) {
    LoadSource(planes_[kPlaneChroma1], blueFirst ? picture.u : picture.v, picture.uvPitch, cw, ch);
    LoadSource(planes_[kPlaneChroma2], blueFirst ? picture.v : picture.u, picture.uvPitch, cw, ch);
    order.push_back(kPlaneChroma1);
    order.push_back(kPlaneChroma2);
  }
  EncodePlanes(order, key, s, settings.threads);
  for (const PlaneIndex i : order)
    AppendPlane(planes_[i], i == kPlaneAlpha || (i == kPlaneLuma && format_.version == 'i'));
  hadPrevious_ = hasPrevious_;
  hasPrevious_ = true;

  errors_ = {};
  auto measure = [&](PlaneIndex i, uint32_t pw, uint32_t ph, PlaneError& e) {
    const Plane& p = planes_[i];
    // An absent plane leaves its entry at zero pixels, so check the count before dividing by it.
    if (p.width == 0) return;
    for (uint32_t y = 0; y < ph; ++y)
      for (uint32_t x = 0; x < pw; ++x) {
        const int d =
            int(p.source[size_t{y} * p.width + x]) - int(p.recon[size_t{y} * p.width + x]);
        e.sse += uint64_t(d * d);
      }
    e.pixels = uint64_t{pw} * ph;
  };
  measure(kPlaneLuma, w, h, errors_[0]);
  // Reported as U then V whatever the stored order, so the plane index follows the same test as
  // the loading above.
  measure(blueFirst ? kPlaneChroma1 : kPlaneChroma2, cw, ch, errors_[1]);
  measure(blueFirst ? kPlaneChroma2 : kPlaneChroma1, cw, ch, errors_[2]);
  measure(kPlaneAlpha, w, h, errors_[3]);
  return packet_;
}

}  // namespace zelk::enc
