/*
 * Measures a decoded movie's Y-PSNR, its decoding time and the cost of hashing its pictures. All
 * three measurements step through the frames with a Movie, which opens the file, starts the async
 * threads and closes the handle when it goes out of scope. ok() has to be true before frames() or
 * Next() is called, because both reach through the handle. Luma() and CopyPlane read the picture
 * that the latest Next() finished, so they come after it and before the following one.
 */
#include "zelkclip.h"

#include <nettle/md5.h>

#include <chrono>
#include <vector>

#include "src/tools/zelkdec/md5.h"
#include "src/tools/zelkdec/picture.h"
#include "y4mclip.h"
#include "zelk/zelk.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

class Movie {
 public:
  explicit Movie(const std::string& path, uint32_t threads) : threads_(threads) {
    movie_ = ZelkOpenMovie(path.c_str(), ZELK_OPEN_PRELOAD);
    // The threads live as long as the process; a second start fails harmlessly.
    ZelkStartAsyncThread(0);
    if (threads >= 2) ZelkStartAsyncThread(1);
  }
  ~Movie() {
    if (movie_) ZelkCloseMovie(movie_);
  }
  bool ok() const { return movie_ != nullptr; }
  uint32_t frames() const { return movie_->frameCount; }
  HZELK handle() const { return movie_; }
  // Decodes the current frame and makes it the picture; the next call advances first.
  bool Next() {
    // The movie opens on its first frame, so the first call decodes without advancing. Three calls
    // make decode, advance, decode, advance, decode, and nothing advances past the last frame.
    if (started_) ZelkAdvanceFrame(movie_);
    started_ = true;
    if (!ZelkDecodeFrameAsync(movie_, 0, threads_ >= 2 ? 1 : 0)) return false;
    ZelkDecodeFrameWait(movie_);
    return !movie_->readError;
  }
  ZelkPlane Luma() const {
    ZelkPlane y{};
    ZelkGetPlane(movie_, ZELK_PLANE_Y, &y);
    return y;
  }

 private:
  HZELK movie_ = nullptr;
  uint32_t threads_;
  bool started_ = false;
};

}  // namespace

double ZelkPsnr(const std::string& moviePath, const std::string& y4mPath, uint32_t* frames) {
  Movie movie(moviePath, 1);
  Y4mClip source;
  if (!movie.ok() || !source.Open(y4mPath)) return 0;
  std::vector<uint8_t> planes;
  double sse = 0, samples = 0;
  *frames = movie.frames();
  for (uint32_t k = 0; k < movie.frames() && source.Next(&planes); ++k) {
    if (!movie.Next()) return 0;
    const ZelkPlane luma = movie.Luma();
    // Row by row, because the decoder's rows lie `pitch` bytes apart while the source's follow
    // each other directly.
    for (uint32_t y = 0; y < source.height; ++y) {
      sse += SquaredError(luma.pixels + size_t(y) * luma.pitch,
                          planes.data() + size_t(y) * source.width, source.width);
    }
    samples += double(source.width) * source.height;
  }
  // The errors are pooled before the logarithm: two frames with mean squared errors of 1 and 3
  // count as 2, about 45.1 dB, not as the mean of two PSNRs.
  return Psnr(sse, samples);
}

double DecodeZelk(const std::string& moviePath, uint32_t threads) {
  Movie movie(moviePath, threads);
  if (!movie.ok()) return -1;
  // The open and the thread start lie before this, outside the time.
  const auto start = Clock::now();
  for (uint32_t k = 0; k < movie.frames(); ++k) {
    if (!movie.Next()) return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

HashCost Md5Cost(const std::string& moviePath) {
  Movie movie(moviePath, 1);
  if (!movie.ok()) return {-1, -1};
  Clock::duration ours{}, nettle{};
  std::vector<uint8_t> plane;
  // Volatile, so that the compiler has to produce both digests.
  volatile uint8_t sink = 0;
  constexpr zelkdec::Plane kOrder[] = {zelkdec::Plane::kY, zelkdec::Plane::kU, zelkdec::Plane::kV};
  for (uint32_t k = 0; k < movie.frames(); ++k) {
    if (!movie.Next()) return {-1, -1};
    const auto t0 = Clock::now();
    zelkdec::Md5 md5;
    for (const zelkdec::Plane p : kOrder) {
      zelkdec::CopyPlane(movie.handle(), p, &plane);
      md5.Update(plane.data(), plane.size());
    }
    sink = sink + uint8_t(md5.HexDigest()[0]);
    const auto t1 = Clock::now();
    md5_ctx ctx;
    md5_init(&ctx);
    for (const zelkdec::Plane p : kOrder) {
      // Copied again, though the bytes are the same, so that both times include taking out the
      // planes.
      zelkdec::CopyPlane(movie.handle(), p, &plane);
      md5_update(&ctx, plane.size(), plane.data());
    }
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, sizeof digest, digest);
    sink = sink + digest[0];
    const auto t2 = Clock::now();
    ours += t1 - t0;
    nettle += t2 - t1;
  }
  const double n = movie.frames();
  return {std::chrono::duration<double>(ours).count() / n,
          std::chrono::duration<double>(nettle).count() / n};
}

}  // namespace bench
