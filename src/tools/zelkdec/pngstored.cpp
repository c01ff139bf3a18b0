// PNG files without a compression library (builds where libpng is missing, such as the Windows
// cross build): the picture data goes into stored, uncompressed deflate blocks, which every PNG
// reader accepts. Files are larger than libpng's, the pixels the same.
#include <cstdio>
#include <vector>

#include "outputsafety.h"
#include "pngframes.h"
#include "pngwriter.h"
#include "toolinfo.h"

namespace zelkdec {
namespace {

constexpr uint32_t kStoredBlock = 65535;  // the most bytes one stored block holds

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  out->insert(out->end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void Chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  Put32(out, Crc32(out->data() + start, out->size() - start));
}

// A zlib stream of stored blocks holding `raw`.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  do {
    const auto n =
        static_cast<uint32_t>(raw.size() - at < kStoredBlock ? raw.size() - at : kStoredBlock);
    const bool last = at + n == raw.size();
    z.insert(z.end(), {uint8_t(last), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  Put32(&z, Adler32(raw));
  return z;
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* argb, uint32_t width, uint32_t height,
              bool withAlpha, std::string* error) {
  if (!width || !height) {
    *error = path + ": a PNG file cannot hold a picture of no pixels";
    return false;
  }
  // Each row: filter type 0 (none), then R, G, B (and A).
  const uint32_t channels = withAlpha ? 4 : 3;
  const size_t rowBytes = size_t(width) * channels + 1;
  std::vector<uint8_t> raw(rowBytes * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw[y * rowBytes] = 0;
    ArgbRowToBytes(argb + size_t(y) * width * 4, width, withAlpha, raw.data() + y * rowBytes + 1);
  }
  std::vector<uint8_t> header;
  Put32(&header, width);
  Put32(&header, height);
  // 8 bits, RGB or RGBA, deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, uint8_t(withAlpha ? 6 : 2), 0, 0, 0});
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(&file, "IHDR", header);
  Chunk(&file, "IDAT", Stored(raw));
  Chunk(&file, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = path + ": " + zelktool::SystemReason();
    return false;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size() &&
                       std::fflush(f) == 0 && !std::ferror(f);
  const std::string reason = zelktool::SystemReason();
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  *error = path + ": " + reason;
  if (zelktool::RemoveIfRegular(path)) *error += "; removed it";
  return false;
}

}  // namespace zelkdec
