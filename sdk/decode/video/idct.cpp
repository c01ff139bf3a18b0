/*
 * Turns one block of coefficients into 64 pixel bytes in a local buffer, then stores them, stores
 * them doubled, or adds them to a source block. All three entry points share TransformToPixels,
 * which chooses between a constant fill and the full kernel.
 */
#include "sdk/decode/video/idct.h"

#include <cstring>

#include "sdk/decode/video/idct_kernels.h"
#include "sdk/decode/video/idct_store.h"
#include "sdk/decode/video/quant.h"

namespace zelk {
namespace {

using namespace idct_detail;

// A block with no AC coefficient transforms to one value everywhere: its dequantised DC passes
// both 1-D transforms unchanged. Checked first because such blocks are common and cheap.
void TransformToPixels(const int16_t block[64], const int32_t quant[64], uint8_t pixels[64]) {
  // The first four coefficients are tested with the DC cleared, the other sixty as whole words.
  int16_t head[4];
  std::memcpy(head, block, sizeof head);
  head[0] = 0;
  uint64_t ac;
  std::memcpy(&ac, head, sizeof ac);
  for (int i = 4; i < 64; i += 4) {
    uint64_t word;
    std::memcpy(&word, block + i, sizeof word);
    ac |= word;
  }
  if (ac != 0) {
    IdctPixels(block, quant, pixels);
    return;
  }
  // Unsigned multiplication wraps where signed overflow would be undefined.
  const uint32_t dc = static_cast<uint32_t>(int32_t{block[0]}) * static_cast<uint32_t>(quant[0]);
  const uint32_t x0 = static_cast<uint32_t>(static_cast<int32_t>(dc) >> 11);
  // Must round exactly as the kernels do: x0 = 3200 gives 3327 >> 8 = 12, and x0 = -256 gives -1,
  // stored as 255.
  std::memset(pixels, static_cast<int32_t>(x0 + 127) >> 8 & 0xFF, 64);
}

}  // namespace

void ZelkIdctPut(const int16_t block[64], const int32_t quant[64], uint8_t* dst, ptrdiff_t pitch) {
  alignas(16) uint8_t pixels[64];
  TransformToPixels(block, quant, pixels);
  PutRows(pixels, dst, pitch);
}

void ZelkIdctPutScaled(const int16_t block[64], const int32_t quant[64], uint8_t* dst,
                       ptrdiff_t pitch) {
  alignas(16) uint8_t pixels[64];
  TransformToPixels(block, quant, pixels);
  PutRowsScaled(pixels, dst, pitch);
}

void ZelkIdctAdd(const int16_t block[64], uint32_t interQuantIndex, uint8_t* dst,
                 ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch) {
  alignas(16) uint8_t pixels[64];
  // Negative differences are held modulo 256, so -1 is 255 and adding it still lowers a pixel by
  // one.
  TransformToPixels(block, InterQuant[interQuantIndex].data(), pixels);
  AddRows(pixels, dst, dstPitch, src, srcPitch);
}

}  // namespace zelk
