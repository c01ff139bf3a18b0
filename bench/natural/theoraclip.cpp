/*
 * Encodes a Y4M clip with libtheora and decodes each packet in the same loop, so no coded stream
 * is kept. The encoder's headers must reach the decoder before the decoder can be allocated. Each
 * picture is copied into padded planes and encoded, then the decoder's luma is compared with the
 * source, while bytes, encode time and squared error add up for the RdPoint.
 */
#include "theoraclip.h"

#include <theora/theoradec.h>
#include <theora/theoraenc.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "y4mclip.h"

namespace bench {

bool EncodeTheora(const std::string& y4mPath, uint32_t frames, int quality, uint32_t keyInterval,
                  RdPoint* out) {
  Y4mClip source;
  if (!source.Open(y4mPath)) return false;
  const uint32_t w = source.width, h = source.height;
  th_info info;
  th_info_init(&info);
  // Theora codes whole 16x16 macroblocks, so the frame size is rounded up while the picture size
  // stays as it is: 1080 lines give a frame of 1088.
  info.frame_width = (w + 15) & ~15u;
  info.frame_height = (h + 15) & ~15u;
  info.pic_width = w;
  info.pic_height = h;
  info.fps_numerator = 25;
  info.fps_denominator = 1;
  info.pixel_fmt = TH_PF_420;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.quality = quality;
  info.target_bitrate = 0;
  // Finds the smallest shift whose power of two reaches keyInterval: for 250 it stops at 8, as 128
  // is too small and 256 is enough.
  info.keyframe_granule_shift = 0;
  while ((1u << info.keyframe_granule_shift) < keyInterval) ++info.keyframe_granule_shift;
  th_enc_ctx* enc = th_encode_alloc(&info);
  if (!enc) return false;
  int kf = int(keyInterval);
  th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &kf, sizeof kf);
  int level = 0;  // the slowest search: the best pictures for the bits
  th_encode_ctl(enc, TH_ENCCTL_SET_SPLEVEL, &level, sizeof level);

  th_comment comment;
  th_comment_init(&comment);
  th_info decInfo;
  th_info_init(&decInfo);
  th_setup_info* setup = nullptr;
  ogg_packet op;
  // The headers go straight to the decoder.
  while (th_encode_flushheader(enc, &comment, &op) > 0)
    th_decode_headerin(&decInfo, &comment, &setup, &op);
  th_dec_ctx* dec = th_decode_alloc(&decInfo, setup);
  th_setup_free(setup);

  std::vector<uint8_t> planes;
  std::vector<uint8_t> padded[3];
  double sse = 0, samples = 0, seconds = 0;
  uint64_t bytes = 0;
  bool ok = dec != nullptr;
  for (uint32_t n = 0; ok && n < frames && source.Next(&planes); ++n) {
    th_ycbcr_buffer in;
    const uint8_t* src[3] = {planes.data(), planes.data() + size_t(w) * h,
                             planes.data() + size_t(w) * h * 5 / 4};
    for (int p = 0; p < 3; ++p) {
      const uint32_t pw = p ? info.frame_width / 2 : info.frame_width;
      const uint32_t ph = p ? info.frame_height / 2 : info.frame_height;
      const uint32_t sw = p ? w / 2 : w, sh = p ? h / 2 : h;
      // The copy below fills only the picture area, so the added columns and rows keep the neutral
      // value 128.
      padded[p].assign(size_t(pw) * ph, 128);
      for (uint32_t y = 0; y < sh; ++y)
        std::memcpy(padded[p].data() + size_t(y) * pw, src[p] + size_t(y) * sw, sw);
      in[p] = {int(pw), int(ph), int(pw), padded[p].data()};
    }
    // The clock starts after reading and padding, and is read before the decoder runs, so neither
    // counts as encode time.
    const auto start = std::chrono::steady_clock::now();
    ok = th_encode_ycbcr_in(enc, in) == 0;
    while (ok && th_encode_packetout(enc, n + 1 == frames, &op) > 0) {
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      bytes += uint64_t(op.bytes);
      ogg_int64_t granule;
      th_decode_packetin(dec, &op, &granule);
      th_ycbcr_buffer pic;
      th_decode_ycbcr_out(dec, pic);
      // Only the w by h picture area is compared, which keeps the padding out of the PSNR. The
      // decoder's rows have a stride of their own.
      for (uint32_t y = 0; y < h; ++y)
        sse += SquaredError(pic[0].data + ptrdiff_t(y) * pic[0].stride, src[0] + size_t(y) * w, w);
      samples += double(w) * h;
    }
  }
  if (dec) th_decode_free(dec);
  th_encode_free(enc);
  th_comment_clear(&comment);
  th_info_clear(&decInfo);
  th_info_clear(&info);
  out->setting = quality;
  out->bytes = bytes;
  out->psnrY = Psnr(sse, samples);
  out->seconds = seconds;
  return ok && samples > 0;
}

}  // namespace bench
