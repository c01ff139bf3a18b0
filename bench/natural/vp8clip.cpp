/*
 * Encodes a Y4M clip as VP8 with libvpx at a fixed quantiser, measures its luma PSNR by decoding
 * it again, and times decoding from memory. MatchVp8 bisects the quantiser, and each probe is a
 * full EncodeVp8 that ends in MeasurePsnr. The winner is kept as an IVF file with a small text
 * file beside it, and a later call with nearly the same target reads both back instead of
 * encoding. Vp8Clip carries the packets, size and quantiser between the steps, so DecodeVp8
 * touches no file.
 */
#include "vp8clip.h"

#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "y4mclip.h"

namespace bench {
namespace {

// Appends v with the lowest byte first, as IVF wants: 300 becomes 44, 1, 0, 0. Get32 is the
// inverse.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool WriteIvf(const std::string& path, const Vp8Clip& clip) {
  std::vector<uint8_t> bytes = {'D', 'K', 'I', 'F', 0, 0, 32, 0, 'V', 'P', '8', '0'};
  bytes.push_back(uint8_t(clip.width));
  bytes.push_back(uint8_t(clip.width >> 8));
  bytes.push_back(uint8_t(clip.height));
  bytes.push_back(uint8_t(clip.height >> 8));
  Put32(&bytes, 25);
  Put32(&bytes, 1);
  Put32(&bytes, uint32_t(clip.frames.size()));
  // The header's last four bytes, at offset 28, carry the quantiser so that ReadIvf can restore
  // it. They also complete the 32 bytes announced at offset 6.
  Put32(&bytes, uint32_t(clip.quantiser));
  for (size_t i = 0; i < clip.frames.size(); ++i) {
    Put32(&bytes, uint32_t(clip.frames[i].size()));
    // The picture's timestamp is 64 bits wide: the packet index is its low half and the zero after
    // it the high half.
    Put32(&bytes, uint32_t(i));
    Put32(&bytes, 0);
    bytes.insert(bytes.end(), clip.frames[i].begin(), clip.frames[i].end());
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Accepts what WriteIvf produces. On false the clip may be partly filled; MatchVp8 then encodes
// afresh and overwrites it.
bool ReadIvf(const std::string& path, Vp8Clip* clip) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  if (bytes.size() < 32 || std::memcmp(bytes.data(), "DKIF", 4) != 0) return false;
  clip->width = bytes[12] | bytes[13] << 8;
  clip->height = bytes[14] | bytes[15] << 8;
  clip->quantiser = int(Get32(&bytes[28]));
  clip->frames.clear();
  for (size_t at = 32; at + 12 <= bytes.size();) {
    const uint32_t size = Get32(&bytes[at]);
    at += 12;
    // The loop condition keeps at within the buffer, so the subtraction cannot wrap. A packet that
    // claims more bytes than remain rejects the file.
    if (size > bytes.size() - at) return false;
    clip->frames.emplace_back(bytes.begin() + at, bytes.begin() + at + size);
    at += size;
  }
  return !clip->frames.empty();
}

// The decoded clip's Y-PSNR against the source, over all samples.
double MeasurePsnr(const std::string& y4mPath, const Vp8Clip& clip) {
  Y4mClip source;
  if (!source.Open(y4mPath)) return 0;
  vpx_codec_ctx_t dec;
  vpx_codec_dec_cfg_t cfg = {1, clip.width, clip.height};
  if (vpx_codec_dec_init(&dec, vpx_codec_vp8_dx(), &cfg, 0) != VPX_CODEC_OK) return 0;
  std::vector<uint8_t> planes;
  double sse = 0, samples = 0;
  for (const auto& frame : clip.frames) {
    vpx_codec_decode(&dec, frame.data(), uint32_t(frame.size()), nullptr, 0);
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_image_t* img = vpx_codec_get_frame(&dec, &iter)) {
      // The source advances only when the decoder hands out a picture. Alternate reference packets
      // show none, so stepping once per packet would compare the wrong pictures.
      if (!source.Next(&planes)) break;
      for (uint32_t y = 0; y < clip.height; ++y) {
        sse += SquaredError(img->planes[0] + size_t(y) * img->stride[0],
                            planes.data() + size_t(y) * clip.width, clip.width);
      }
      samples += double(clip.width) * clip.height;
    }
  }
  vpx_codec_destroy(&dec);
  return Psnr(sse, samples);
}

}  // namespace

bool EncodeVp8(const std::string& y4mPath, int quantiser, Vp8Clip* out, uint32_t frames) {
  Y4mClip source;
  if (!source.Open(y4mPath)) return false;
  vpx_codec_enc_cfg_t cfg;
  if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return false;
  cfg.g_w = source.width;
  cfg.g_h = source.height;
  // One tick is one picture at 25 frames a second, so pts simply counts pictures and each lasts 1.
  cfg.g_timebase = {1, 25};
  cfg.g_threads = 4;
  cfg.rc_end_usage = VPX_Q;
  // Equal limits pin the quantiser, so the rate control cannot move it away from the requested
  // value.
  cfg.rc_min_quantizer = cfg.rc_max_quantizer = unsigned(quantiser);
  cfg.rc_target_bitrate = 100000;
  cfg.kf_max_dist = 250;  // a key frame every ten seconds, as zelkenc's default
  vpx_codec_ctx_t enc;
  if (vpx_codec_enc_init(&enc, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return false;
  vpx_codec_control(&enc, VP8E_SET_CPUUSED, 4);
  vpx_codec_control(&enc, VP8E_SET_CQ_LEVEL, quantiser);
  // Separate token partitions let a decoder with several threads work on macroblock rows in
  // parallel, which matters when DecodeVp8 is given more than one.
  vpx_codec_control(&enc, VP8E_SET_TOKEN_PARTITIONS, int(VP8_EIGHT_TOKENPARTITION));
  vpx_codec_control(&enc, VP8E_SET_ENABLEAUTOALTREF, 1);

  out->frames.clear();
  out->width = source.width;
  out->height = source.height;
  out->quantiser = quantiser;
  vpx_image_t img;
  vpx_img_wrap(&img, VPX_IMG_FMT_I420, source.width, source.height, 1, nullptr);
  std::vector<uint8_t> planes;
  // Copies the packets out, since the encoder owns their buffers only until its next call. One
  // encode call may yield none, one or several, so this runs after each.
  const auto collect = [&] {
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&enc, &iter)) {
      if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      const auto* data = static_cast<const uint8_t*>(pkt->data.frame.buf);
      out->frames.emplace_back(data, data + pkt->data.frame.sz);
    }
  };
  bool ok = true;
  // Zero for frames means the whole clip; otherwise the loop ends at that count or at the end of
  // the source, whichever comes first.
  for (vpx_codec_pts_t pts = 0; ok && (!frames || pts < frames) && source.Next(&planes); ++pts) {
    const size_t luma = size_t(source.width) * source.height;
    img.planes[0] = planes.data();
    img.planes[1] = planes.data() + luma;
    img.planes[2] = planes.data() + luma + luma / 4;
    img.stride[0] = int(source.width);
    img.stride[1] = img.stride[2] = int(source.width / 2);
    ok = vpx_codec_encode(&enc, &img, pts, 1, 0, VPX_DL_GOOD_QUALITY) == VPX_CODEC_OK;
    collect();
  }
  // Frames held back for the alternate reference come out now.
  for (int i = 0; ok && i < 64; ++i) {
    // A null image asks the encoder to flush. A round that adds no packet means it is empty, and
    // 64 rounds is the upper bound.
    const size_t before = out->frames.size();
    ok = vpx_codec_encode(&enc, nullptr, 0, 1, 0, VPX_DL_GOOD_QUALITY) == VPX_CODEC_OK;
    collect();
    if (out->frames.size() == before) break;
  }
  vpx_codec_destroy(&enc);
  if (!ok || out->frames.empty()) return false;
  out->psnrY = MeasurePsnr(y4mPath, *out);
  return true;
}

bool MatchVp8(const std::string& y4mPath, double targetPsnr, const std::string& ivfPath,
              Vp8Clip* out) {
  const std::string side = ivfPath + ".psnr";
  if (FILE* f = std::fopen(side.c_str(), "r")) {
    double target = 0, psnr = 0;
    const bool read = std::fscanf(f, "%lf %lf", &target, &psnr) == 2;
    std::fclose(f);
    // The target was stored with four decimals, so an exact comparison could miss: 38.12346 comes
    // back as 38.1235. The tolerance of 0.005 absorbs that.
    if (read && std::fabs(target - targetPsnr) < 0.005 && ReadIvf(ivfPath, out)) {
      out->psnrY = psnr;
      return true;
    }
  }
  // Bisection over VP8's quantiser range, relying on PSNR falling as the quantiser rises. It
  // starts at 31; if that is too good, 47 comes next. At most seven encodes are needed.
  int lo = 0, hi = 63;
  Vp8Clip best, probe;
  while (lo <= hi) {
    const int q = (lo + hi) / 2;
    if (!EncodeVp8(y4mPath, q, &probe)) return false;
    std::fprintf(stderr, "  VP8 quantiser %d: Y-PSNR %.2f dB\n", q, probe.psnrY);
    // A negative quantiser marks that nothing is kept yet. The closest probe is remembered because
    // the last one tried need not be the nearest; on a tie the earlier one stays.
    if (best.quantiser < 0 ||
        std::fabs(probe.psnrY - targetPsnr) < std::fabs(best.psnrY - targetPsnr))
      best = probe;
    if (probe.psnrY > targetPsnr) {
      lo = q + 1;  // better than needed: a coarser quantiser
    } else {
      hi = q - 1;
    }
  }
  *out = std::move(best);
  // The PSNR file is written only after the IVF is complete, since it is what a later call looks
  // for first. Failing to write either does not fail the match.
  if (WriteIvf(ivfPath, *out)) {
    if (FILE* f = std::fopen(side.c_str(), "w")) {
      std::fprintf(f, "%.4f %.4f\n", targetPsnr, out->psnrY);
      std::fclose(f);
    }
  }
  return true;
}

// Returns the seconds spent decoding all packets, or -1 on failure. Creating and destroying the
// decoder is left out of the time.
double DecodeVp8(const Vp8Clip& clip, uint32_t threads) {
  vpx_codec_ctx_t dec;
  vpx_codec_dec_cfg_t cfg = {threads, clip.width, clip.height};
  if (vpx_codec_dec_init(&dec, vpx_codec_vp8_dx(), &cfg, 0) != VPX_CODEC_OK) return -1;
  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (const auto& frame : clip.frames) {
    // The decode call stands before ok so that && cannot skip it: after an error the remaining
    // packets are still decoded, and the failure is remembered.
    ok = vpx_codec_decode(&dec, frame.data(), uint32_t(frame.size()), nullptr, 0) == VPX_CODEC_OK &&
         ok;
    vpx_codec_iter_t iter = nullptr;
    // Fetches each decoded picture and drops it, so output is part of the timed work but no
    // copying is.
    while (vpx_codec_get_frame(&dec, &iter)) {
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  vpx_codec_destroy(&dec);
  return ok ? seconds : -1;
}

}  // namespace bench
