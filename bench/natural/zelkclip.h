// Our side of the natural-content benchmark: a movie decoded through the public calls, the way
// zelkdec does it, with the whole file read into memory at the open.
#pragma once
#include <cstdint>
#include <string>

namespace bench {

// The decoded movie's Y-PSNR against the Y4M source, over all samples; 0 when either fails.
double ZelkPsnr(const std::string& moviePath, const std::string& y4mPath, uint32_t* frames);

// Decodes every frame on async thread 0 (and 1 with two threads: luma and chroma apart); returns
// the seconds taken by the frames, or a negative number on failure.
double DecodeZelk(const std::string& moviePath, uint32_t threads);

// Seconds that zelkdec's --md5 spends per frame on the movie's pictures (taking out the planes
// and hashing them), and the same for nettle's MD5 on the same bytes.
struct HashCost {
  double ours, nettle;
};
HashCost Md5Cost(const std::string& moviePath);

}  // namespace bench
