/*
 * Builds movies with predictable contents, patches and reads their little-endian words, and stores
 * them in temporary files. MakeMovie hands generated frames to the container writer, and PacketOf
 * cuts a frame back out of the finished bytes through the movie's own index, which gives the tests
 * their expected packets. PacketOf checks nothing, so it needs an undamaged movie and a frame
 * number from 1 to the frame count.
 */
#include "decode/movie_fixture.h"

#include <atomic>
#include <fstream>
#include <random>

#include "sdk/decode/zelkformat.h"

namespace zelk::test {

std::vector<uint8_t> MakeMovie(const MovieRecipe& r) {
  std::vector<enc::FrameSpec> frames(r.frames);
  for (uint32_t k = 0; k < r.frames; ++k) {
    enc::FrameSpec& f = frames[k];
    // A keyEvery of 0 gives no key frames and skips the modulo by zero.
    f.key = r.keyEvery && k % r.keyEvery == 0;
    for (size_t t = 0; t < r.layout.tracks.size(); ++t)
      f.audio.push_back(std::vector<uint8_t>(8, uint8_t(0xA0 + t)));
    f.video.resize(r.videoBytes + 7 * k);
    // j * 7 repeats every 256 bytes; j >> 8 shifts each repeat.
    for (size_t j = 0; j < f.video.size(); ++j) f.video[j] = uint8_t(k * 31 + j * 7 + (j >> 8));
  }
  return enc::WriteMovie(r.layout, frames);
}

MovieRecipe StreamingRecipe() {
  MovieRecipe r;
  r.frames = 60;
  r.videoBytes = 10000;
  return r;
}

void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p) {
  return LoadLe32(p);
}

std::vector<uint8_t> PacketOf(const std::vector<uint8_t>& movie, uint32_t number) {
  const FileHeader h = ParseFileHeader(movie.data());
  const uint8_t* index = movie.data() + kHeaderSize + 12 * h.trackCount;
  // Bit 0 of an index entry is the key flag, not part of the offset.
  const uint32_t from = GetLe32(index + 4 * (number - 1)) & ~1u;
  const uint32_t to = GetLe32(index + 4 * number) & ~1u;
  return std::vector<uint8_t>(movie.begin() + from, movie.begin() + to);
}

TempFile::TempFile(const std::vector<uint8_t>& bytes) {
  static std::atomic<int> counter{0};
  path_ = (std::filesystem::temp_directory_path() /
           ("zelk-handle-" + std::to_string(std::random_device{}()) + "-" +
            std::to_string(counter++) + ".zlk"))
              .string();
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TempFile::~TempFile() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove(path_, ignored);
}

}  // namespace zelk::test
